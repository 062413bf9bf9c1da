#include "main/api.h"

namespace selvane {

void bind_exchange_routes(RouteBinder&) {}

}  // namespace selvane
