// Restoring the books from an uploaded database file, and resetting them to
// the chart of accounts and settings alone; what these and the version 3.1
// import share.
#pragma once

#include <initializer_list>

#include "api/route.h"
#include "store/errors.h"

namespace selvane {

// Row counts of the named tables (constants of the program); a failing
// count is 0.
json table_counts(Db& db, std::initializer_list<const char*> tables);

// Whether the engine finds the live books damaged (kDamagedBooks, in
// store/errors.h, is the answer then).
bool books_damaged(Db& db);
// The outcome of a change of the live books: kDamagedBooks in place of a
// failure on damaged books, else as it is.
template <class T>
Result<T> unless_damaged(Db& db, Result<T> outcome) {
    if (outcome.ok() || !books_damaged(db)) return outcome;
    return fail(kDamagedBooks);
}

void bind_restore_routes(RouteBinder& r);

}  // namespace selvane
