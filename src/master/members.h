// The member register and the member photo.
#pragma once

#include "api/route.h"

namespace selvane {

void bind_member_routes(RouteBinder& r);

}  // namespace selvane
