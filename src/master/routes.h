// The routes of the master data: members, accounts, the church profile and seal.
#pragma once

#include "api/route.h"

namespace selvane {

// Binds every route of the master data, each by the module that serves it.
void bind_master_routes(RouteBinder& r);

}  // namespace selvane
