#include "main/api.h"

namespace selvane {

void bind_books_routes(RouteBinder&) {}

}  // namespace selvane
