// The dated tables of the books and the two rules every reader of them shares:
// a row's day is the first ten characters of its date column (so that a time
// after the day is tolerated), and rows come in book order, by day and then by
// id (rows of one day in the order they were added). The SQL text of both is
// written here once, exactly as the schema's expression indexes hold it, so
// that range filters and orderings are served by those indexes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/db.h"

namespace selvane {

// A table whose rows carry a date. Names are constants of the program, never
// taken from a request.
struct DatedTable {
    const char* table;
    const char* date_column;
};

inline constexpr DatedTable kDonations{"donations", "donation_date"};
inline constexpr DatedTable kExpenses{"expenses", "expense_date"};
inline constexpr DatedTable kCashBook{"cash_book", "transaction_date"};
inline constexpr DatedTable kJournalEntries{"journal_entries", "entry_date"};

// Every dated table, in the order the data period reads them.
inline constexpr DatedTable kDatedTables[] = {kDonations, kExpenses, kCashBook, kJournalEntries};

// "substr(donation_date,1,10)"; with an alias "substr(d.donation_date,1,10)".
std::string day_expr(const DatedTable& t, std::string_view alias = {});

enum class BookOrder { oldest_first, newest_first };

// "ORDER BY substr(c,1,10), id", or "ORDER BY substr(c,1,10) DESC, id DESC"
// newest first; with an alias both columns are qualified by it.
std::string book_order(const DatedTable& t, BookOrder order, std::string_view alias = {});

// Whether the schema keeps an index on the plain date column, so that its
// smallest and largest stored texts are found at the two ends of the index.
bool date_column_indexed(const DatedTable& t);

// The same book order in C++, for a scan that reads rows as they are stored
// and puts them in order itself. It compares as the engine compares the day
// expression: a NULL day first, then days of text byte by byte, then days
// held as blobs (substr keeps a blob a blob and gives a number as text).
enum class DayClass { null, text, blob };
// The class of a day read from a column of the given SQLite storage class.
DayClass day_class(StorageClass type);
struct BookPlace {
    DayClass day_class;
    std::string day;
    int64_t id;
};
bool before_in_book(const BookPlace& a, const BookPlace& b);

}  // namespace selvane
