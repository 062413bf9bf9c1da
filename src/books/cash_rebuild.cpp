#include "books/cash_rebuild.h"

#include "books/cashbook.h"
#include "books/donations.h"
#include "books/expenses.h"

namespace selvane {

Status rebuild_cash_book(Db& db) {
    TRY_S(post_donation_cash_rows(db));
    TRY_S(post_expense_cash_rows(db));
    // Expenses dated before the last offering marked the balances from their day.
    return settle_balances(db);
}

}  // namespace selvane
