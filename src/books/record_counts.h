// The count routes of the offering, expense and cash-book lists.
#pragma once

#include "api/route.h"

namespace selvane {

// Binds GET /api/donations/count (optionally of one member), /api/expenses/count
// and /api/cashbook/count: the records of a day range, with the range used.
void bind_record_count_routes(RouteBinder& r);

}  // namespace selvane
