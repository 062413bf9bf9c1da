// Sum and count of the offerings or expenses whose day lies in a range.
#pragma once

#include <cstdint>
#include <string>

#include "store/db.h"
#include "store/status.h"
#include "store/tables.h"

namespace selvane {

struct RangeTotals {
    double amount = 0;
    int64_t count = 0;
};

// Records of a table with an amount (offerings or expenses) whose day lies in
// start..end inclusive.
Result<RangeTotals> range_totals(Db& db, const DatedTable& book, const std::string& start, const std::string& end);

}  // namespace selvane
