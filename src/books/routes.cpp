// The books' routes, each bound by the module that serves it.
#include "books/routes.h"

#include "books/cashbook.h"
#include "books/donations.h"
#include "books/expenses.h"
#include "books/family_summary.h"
#include "books/journal.h"

namespace selvane {

void bind_books_routes(RouteBinder& r) {
    bind_journal_routes(r);
    bind_cashbook_routes(r);
    bind_donation_routes(r);
    bind_expense_routes(r);
    bind_family_summary_routes(r);
}

}  // namespace selvane
