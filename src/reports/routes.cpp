#include "main/api.h"

namespace selvane {

void bind_reports_routes(RouteBinder&) {}

}  // namespace selvane
