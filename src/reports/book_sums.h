// Sum and count of the offerings or expenses whose day lies in a range.
#pragma once

#include <cstdint>
#include <string>

#include "store/db.h"
#include "store/status.h"

namespace selvane {

// A book table of records with an amount and a day.
struct Book {
    const char* table;
    const char* date_col;
};
inline constexpr Book kOfferings{"donations", "donation_date"};
inline constexpr Book kExpenses{"expenses", "expense_date"};

struct RangeTotals {
    double amount = 0;
    int64_t count = 0;
};

// Records whose first ten characters of the date lie in start..end inclusive.
Result<RangeTotals> range_totals(Db& db, const Book& book, const std::string& start, const std::string& end);

}  // namespace selvane
