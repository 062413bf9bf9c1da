// The church profile and the seal image.
#pragma once

#include "api/route.h"

namespace selvane {

void bind_church_routes(RouteBinder& r);

}  // namespace selvane
