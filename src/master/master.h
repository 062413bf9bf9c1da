// Route binders of the master-data features.
#pragma once

#include "api/route.h"

namespace selvane {

void bind_account_routes(RouteBinder& r);
void bind_member_routes(RouteBinder& r);
void bind_church_routes(RouteBinder& r);

}  // namespace selvane
