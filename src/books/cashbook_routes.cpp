// The cash book's routes: the list and its count, the period summary and the
// full rebuild.
#include "api/fields.h"
#include "books/cashbook.h"
#include "store/dates.h"
#include "store/queries.h"
#include "store/tables.h"

namespace selvane {

namespace {

// The day range of the cash-book list and its count: by default the first of
// this month through today. Nothing else filters them.
std::pair<std::string, std::string> period_of(const json& params) {
    return date_range(params, month_start(), today_s());
}

Result<Reply> list_cash(Ctx& c) {
    auto [start, end] = period_of(c.params);
    auto [limit, offset] = list_limit(c.params);
    std::string sql =
        "SELECT id, transaction_date, transaction_type, description, income_amount, expense_amount, balance, "
        "reference_type, memo FROM cash_book WHERE " +
        day_expr(kCashBook) + " BETWEEN ? AND ? " + book_order(kCashBook, BookOrder::oldest_first);
    if (!limit) return qs(c.db(), sql, {start, end});
    return qs(c.db(), sql + " LIMIT ? OFFSET ?", {start, end, *limit, offset});
}

Result<Reply> count_cash(Ctx& c) {
    auto [start, end] = period_of(c.params);
    return count_rows(c.db(), kCashBook, start, end);
}

Result<Reply> summary(Ctx& c) { return cash_summary(c.db(), c.params); }

Result<Reply> recalc_all(Ctx& c) {
    // The starting balance is read before the rows are rewritten: one write
    // lock for both, on settled books, so that the rebuild leaves no mark.
    Transaction tx = TRY(settle_and_hold(c.db()));
    TRY_S(recalc_cash_from(c.db(), "0000-00-00"));
    TRY_S(tx.commit());
    return Reply(json{{"success", true}, {"message", "cash_book recalculated"}});
}

}  // namespace

void bind_cashbook_routes(RouteBinder& r) {
    r.on("GET /api/cashbook", list_cash);
    r.on("GET /api/cashbook/count", count_cash);
    r.on("GET /api/cashbook/summary", summary);
    r.on("POST /api/maintenance/recalc-cash", recalc_all);
}

}  // namespace selvane
