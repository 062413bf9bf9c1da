#include "books/cashbook.h"

#include "api/fields.h"
#include "store/dates.h"
#include "store/tables.h"

namespace selvane {

const char kStaleBalancesKey[] = "cash_balance_stale_from";
const char kSettleGaveUp[] =
    "다른 프로그램 창이 장부를 계속 고치고 있어 잔액을 맞추지 못했습니다. 잠시 후 다시 시도해 주세요.";

namespace {

// How often settle_and_hold settles before it gives up.
constexpr int kSettleTurns = 8;

// The day from which a mark without a day recomputes: before every row.
const char kWholeBook[] = "0000-00-00";

Status insert_row(Db& db, const CashRow& row, double balance) {
    TRY(db.insert_one("cash_book",
                      "INSERT INTO cash_book (transaction_date, transaction_type, description, income_amount, "
                      "expense_amount, balance, reference_type, reference_id, journal_id) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {row.date, row.type, row.description, row.income, row.expense, balance, row.reference_type,
                       row.reference_id, sql_opt(row.journal_id)}));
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

Result<std::optional<std::string>> stale_balances_from(Db& db) {
    // The mark is read whatever the file stores under its key: a value that
    // is not a day (a number, a blob, an empty or garbled text, NULL) stands
    // for the whole book. The key is unique, so there is one row at most.
    Stmt st = TRY(db.prepare("SELECT setting_value FROM system_settings WHERE setting_key=?"));
    TRY_S(st.bind({std::string(kStaleBalancesKey)}));
    if (!TRY(st.step())) return std::optional<std::string>();
    std::optional<std::string> day = st.opt_text(0);
    if (!day || normalize_date(*day) != day) return std::optional<std::string>(kWholeBook);
    return day;
}

namespace {

// Inside the caller's transaction: the balances from `day` on are stale. The
// mark only moves to an earlier day; writing it replaces the key's row.
Status mark_stale_from(Db& db, const std::string& day) {
    auto marked = TRY(stale_balances_from(db));
    if (marked && *marked <= day) return {};
    // The mark replaces whatever row the key holds. A mark that did not land
    // (a trigger skipped it) would leave stale balances that nothing
    // settles: the write fails instead.
    TRY(db.insert_one("system_settings",
                      "INSERT OR REPLACE INTO system_settings (setting_key, setting_value) VALUES (?, ?)",
                      {std::string(kStaleBalancesKey), day}));
    return {};
}

Status delete_rows(Db& db, const std::string& reference_type, int64_t record_id) {
    TRY(db.run("DELETE FROM cash_book WHERE reference_type=? AND reference_id=?", {reference_type, record_id}));
    return {};
}

}  // namespace

Status add_cash(Db& db, const CashRow& row) {
    const std::string day = day_of(row.date);
    int64_t later =
        TRY(db.one_i64("SELECT EXISTS(SELECT 1 FROM cash_book WHERE " + day_expr(kCashBook) + " > ?)", {day}));
    if (later) {
        TRY_S(insert_row(db, row, 0));
        return mark_stale_from(db, day);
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

Status replace_cash(Db& db, const CashRow& row, const std::string& old_date) {
    TRY_S(delete_rows(db, row.reference_type, row.reference_id));
    TRY_S(insert_row(db, row, 0));
    // From the earlier of the two days: the row may have moved either way.
    std::string from = recalc_day(old_date), to = recalc_day(row.date);
    return mark_stale_from(db, from < to ? from : to);
}

Status remove_cash(Db& db, const std::string& reference_type, int64_t record_id, const std::string& old_date) {
    TRY_S(delete_rows(db, reference_type, record_id));
    return mark_stale_from(db, recalc_day(old_date));
}

namespace {

Status settle_in_transaction(Db& db) {
    auto marked = TRY(stale_balances_from(db));
    if (!marked) return {};
    TRY_S(recalc_cash_from(db, *marked));
    TRY(db.run("DELETE FROM system_settings WHERE setting_key=?", {std::string(kStaleBalancesKey)}));
    return {};
}

}  // namespace

Status settle_balances(Db& db) {
    if (!TRY(stale_balances_from(db))) return {};
    if (db.in_transaction()) return settle_in_transaction(db);
    // The mark is read again inside the transaction: another copy of the
    // program may have settled it in between.
    Transaction tx = TRY(Transaction::begin(db));
    TRY_S(settle_in_transaction(db));
    return tx.commit();
}

Result<Transaction> settle_and_hold(Db& db) {
    // Settled balances are committed before the caller reads, so that a copy
    // of the books read through a connection of its own holds them too. In
    // the instant between the commit and the new write lock another copy of
    // the program may mark the books again: each turn settles what it marked.
    Transaction tx = TRY(Transaction::begin(db));
    for (int turn = 0;; ++turn) {
        if (!TRY(stale_balances_from(db))) return tx;
        if (turn == kSettleTurns) return fail(kSettleGaveUp);
        TRY_S(settle_in_transaction(db));
        TRY_S(tx.commit_and_begin());
    }
}

void settle_balances_at_open(Db& db) { (void)settle_balances(db); }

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
