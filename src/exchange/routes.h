// The routes of the exchange: backups, restore and reset, import, workbooks, test data.
#pragma once

#include "api/route.h"

namespace selvane {

// Binds every route of the exchange, each by the module that serves it.
void bind_exchange_routes(RouteBinder& r);

}  // namespace selvane
