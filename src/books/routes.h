// The routes of the books: offerings, expenses, the journal and the cash book.
#pragma once

#include "api/route.h"

namespace selvane {

// Binds every route of the books, each by the module that serves it.
void bind_books_routes(RouteBinder& r);

}  // namespace selvane
