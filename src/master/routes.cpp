#include "main/api.h"

namespace selvane {

void bind_master_routes(RouteBinder&) {}

}  // namespace selvane
