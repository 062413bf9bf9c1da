// Importing the database of the program's version 3.1.
#pragma once

#include "api/route.h"

namespace selvane {

void bind_import_v31_routes(RouteBinder& r);

}  // namespace selvane
