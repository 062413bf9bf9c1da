#include "books/cashbook.h"

#include "api/fields.h"
#include "books/stale_balances.h"
#include "store/dates.h"
#include "store/tables.h"

namespace selvane {

namespace {

Status insert_row(Db& db, const CashRow& row, double balance) {
    TRY(db.insert_one("cash_book",
                      "INSERT INTO cash_book (transaction_date, transaction_type, description, income_amount, "
                      "expense_amount, balance, reference_type, reference_id, journal_id) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {row.date, row.type, row.description, row.income, row.expense, balance, row.reference_type,
                       row.reference_id, row.journal_id}));
    return {};
}

// The balance of the first row of a query in reverse book order; 0 when there
// is none or it is NULL.
Result<double> first_balance(Db& db, std::string_view sql, const SqlParams& params) {
    Stmt st = TRY(db.prepare(sql));
    TRY_S(st.bind(params));
    if (!TRY(st.step())) return 0.0;
    return st.opt_f64(0).value_or(0);
}

Result<double> balance_before(Db& db, const std::string& day) {
    return first_balance(db,
                         "SELECT balance FROM cash_book WHERE " + day_expr(kCashBook) + " < ? " +
                             book_order(kCashBook, BookOrder::newest_first) + " LIMIT 1",
                         {day});
}

Result<double> balance_until(Db& db, const std::string& day) {
    return first_balance(db,
                         "SELECT balance FROM cash_book WHERE " + day_expr(kCashBook) + " <= ? " +
                             book_order(kCashBook, BookOrder::newest_first) + " LIMIT 1",
                         {day});
}

Result<double> last_balance(Db& db) {
    return first_balance(
        db, "SELECT balance FROM cash_book " + book_order(kCashBook, BookOrder::newest_first) + " LIMIT 1", {});
}

}  // namespace

Status insert_cash_unbalanced(Db& db, const CashRow& row) { return insert_row(db, row, 0); }

Status add_cash(Db& db, const CashRow& row) {
    const std::string day = day_of(row.date);
    int64_t later =
        TRY(db.one_i64("SELECT EXISTS(SELECT 1 FROM cash_book WHERE " + day_expr(kCashBook) + " > ?)", {day}));
    if (later) {
        TRY_S(insert_row(db, row, 0));
        return mark_balances_stale_from(db, day);
    }
    // Under a mark the last balance may be stale; the new row lies on or
    // after the marked day then, so the settling recomputes it as well.
    double last = TRY(last_balance(db));
    return insert_row(db, row, (row.income + last) - row.expense);
}

// Rows whose balance is already right are not rewritten, so a rebuild of a
// sound book or a change that keeps the amounts writes little.
Status recalc_cash_from(Db& db, const std::string& day) {
    double start = TRY(balance_before(db, day));
    TRY(
        db.run("UPDATE cash_book SET balance = ?1 + r.running FROM ("
               "  SELECT id, SUM(COALESCE(income_amount,0) - COALESCE(expense_amount,0)) OVER (" +
                   book_order(kCashBook, BookOrder::oldest_first) +
                   " ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW"
                   "  ) AS running FROM cash_book WHERE " +
                   day_expr(kCashBook) +
                   " >= ?2"
                   ") AS r WHERE cash_book.id = r.id AND cash_book.balance IS NOT ?1 + r.running",
               {start, day}));
    return {};
}

Result<json> cash_summary(Db& db, const json& params) {
    auto [start, end] = date_range(params, month_start(), today_s());
    Stmt st =
        TRY(db.prepare("SELECT COALESCE(SUM(income_amount),0), COALESCE(SUM(expense_amount),0) FROM cash_book "
                       "WHERE " +
                       day_expr(kCashBook) + " BETWEEN ? AND ?"));
    TRY_S(st.bind({start, end}));
    double income = 0, expense = 0;
    if (TRY(st.step())) {
        income = st.opt_f64(0).value_or(0);
        expense = st.opt_f64(1).value_or(0);
    }
    double balance = TRY(balance_until(db, end));
    return json{{"total_income", income},     {"total_expense", expense}, {"net_change", income - expense},
                {"current_balance", balance}, {"start_date", start},      {"end_date", end}};
}

}  // namespace selvane
