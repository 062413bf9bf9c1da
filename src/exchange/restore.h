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

void bind_restore_routes(RouteBinder& r);

}  // namespace selvane
