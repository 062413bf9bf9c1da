/*
 * Serves the yearly budget view and the editing of budget plans. budgets_get reads each account's
 * plan and actual in one query, folds them into income and expense totals, then builds twelve
 * months from two month-sum queries and an even twelfth of each annual budget. budget_save updates
 * or inserts the plan in force inside one transaction, and budget_delete removes a plan by id.
 * bind_budget_routes maps three HTTP routes onto these functions.
 */
#include "reports/budgets.h"

#include <array>
#include <string>

#include "api/fields.h"
#include "reports/amounts.h"
#include "reports/book_sums.h"
#include "reports/data_period.h"
#include "reports/figures.h"
#include "store/dates.h"
#include "store/queries.h"
#include "store/tables.h"

namespace selvane {

namespace {

// One row per budget account with its plan in force and the year's actual,
// in one statement: the actuals come from two grouped scans of the year's
// records, the plan from the (account, year) index.
std::string rows_sql() {
    // ?1 is the year as a number, ?2 and ?3 the first and last day as text. Income accounts take
    // donation sums and all others expense sums. Only active accounts with no active child are
    // listed, and when several plans exist for one account and year, the one with the highest id
    // is joined.
    return R"SQL(
SELECT a.id account_id, a.account_code, a.account_name, a.account_type,
       p.id budget_id, p.planned_amount, COALESCE(p.notes,'') notes,
       CASE WHEN a.account_type='income' THEN di.actual ELSE ex.actual END actual
FROM account_structure a
LEFT JOIN budget_plan p ON p.id=(SELECT b.id FROM budget_plan b
                                 WHERE b.account_id=a.id AND b.budget_year=?1
                                 ORDER BY b.id DESC LIMIT 1)
LEFT JOIN (SELECT account_id, SUM(amount) actual FROM donations
           WHERE )SQL" +
           day_expr(kDonations) + R"SQL( BETWEEN ?2 AND ?3 GROUP BY account_id) di
       ON di.account_id=a.id
LEFT JOIN (SELECT account_id, SUM(amount) actual FROM expenses
           WHERE )SQL" +
           day_expr(kExpenses) + R"SQL( BETWEEN ?2 AND ?3 GROUP BY account_id) ex
       ON ex.account_id=a.id
WHERE a.is_active=1 AND a.account_type IN('income','expense')
  AND NOT EXISTS(SELECT 1 FROM account_structure c WHERE c.parent_id=a.id AND c.is_active=1)
ORDER BY a.account_type,a.account_code
)SQL";
}

// The twelve month sums of every record of a table, whatever its account, as
// one statement of twelve indexed day-range scans.
std::string month_sums_sql(const DatedTable& b) {
    std::string sql;
    // Each select carries its month number m, so rows are placed by m rather than by their order;
    // SUM over no rows yields NULL.
    for (int m = 1; m <= 12; ++m) {
        if (m > 1) sql += " UNION ALL ";
        sql += "SELECT " + std::to_string(m) + " m, SUM(amount) s FROM " + b.table + " WHERE " + day_expr(b) +
               " BETWEEN ? AND ?";
    }
    return sql;
}

Result<std::array<double, 12>> month_sums(Db& db, const DatedTable& b, int64_t year) {
    SqlParams params;
    // Parameters are bound in pairs matching the twelve selects in order, e.g. for m=2 in 2024:
    // "2024-02-01" and the day month_days gives as February's last.
    for (int m = 1; m <= 12; ++m) {
        params.emplace_back(ymd_text(year, m, 1));
        params.emplace_back(ymd_text(year, m, month_days(year, m)));
    }
    json rows = TRY(qs(db, month_sums_sql(b), params));
    std::array<double, 12> out{};
    for (const json& row : rows) {
        int64_t m = i(row, "m").value_or(0);
        // A NULL sum (no records that month) reads as 0; an m outside 1..12 is ignored.
        if (m >= 1 && m <= 12) out[m - 1] = f(row, "s").value_or(0);
    }
    return out;
}

}  // namespace

Result<json> budgets_get(Db& db, const json& params) {
    const int64_t year = year_or_recommended(db, params);

    const std::string y = std::to_string(year);
    // Actuals cover the whole calendar year, compared as text days from y-01-01 to y-12-31.
    json accounts = TRY(qs(db, rows_sql(), {year, y + "-01-01", y + "-12-31"}));

    double income_budget = 0, income_actual = 0, expense_budget = 0, expense_actual = 0;
    json rows = json::array();
    for (const json& a : accounts) {
        const double planned = f(a, "planned_amount").value_or(0);
        const double actual = f(a, "actual").value_or(0);
        const std::string type = s(a, "account_type").value_or("");
        // Any type other than "income" is added to the expense totals; the query returns only
        // income and expense accounts.
        if (type == "income") {
            income_budget += planned;
            income_actual += actual;
        } else {
            expense_budget += planned;
            expense_actual += actual;
        }
        json row = json::object();
        row["account_id"] = a["account_id"];
        row["account_code"] = a["account_code"];
        row["account_name"] = a["account_name"];
        row["account_type"] = a["account_type"];
        row["budget_id"] = a["budget_id"];
        row["planned_amount"] = planned;
        row["actual_amount"] = actual;
        // Positive when spending or income runs over plan, e.g. planned 1000 and actual 1200 give
        // 200.
        row["variance"] = actual - planned;
        row["execution_rate"] = rate(actual, planned);
        row["notes"] = s(a, "notes").value_or("");
        rows.push_back(std::move(row));
    }

    json summary = json::object();
    summary["income_budget"] = income_budget;
    summary["income_actual"] = income_actual;
    summary["expense_budget"] = expense_budget;
    summary["expense_actual"] = expense_actual;
    summary["net_budget"] = income_budget - expense_budget;
    summary["net_actual"] = income_actual - expense_actual;
    summary["income_rate"] = rate(income_actual, income_budget);
    summary["expense_rate"] = rate(expense_actual, expense_budget);

    // The monthly plan is an even twelfth passed through cents, e.g. an income budget of 1200
    // plans 100 a month; a zero budget stays 0.
    const double income_planned = income_budget != 0 ? cents(income_budget / 12) : 0;
    const double expense_planned = expense_budget != 0 ? cents(expense_budget / 12) : 0;
    const auto income = TRY(month_sums(db, kDonations, year));
    const auto expense = TRY(month_sums(db, kExpenses, year));
    json monthly = json::array();
    for (int m = 1; m <= 12; ++m) {
        json month = json::object();
        month["month"] = m;
        month["income_planned"] = income_planned;
        month["income_actual"] = income[m - 1];
        month["income_rate"] = rate(income[m - 1], income_planned);
        month["expense_planned"] = expense_planned;
        month["expense_actual"] = expense[m - 1];
        month["expense_rate"] = rate(expense[m - 1], expense_planned);
        monthly.push_back(std::move(month));
    }

    json out = json::object();
    out["year"] = year;
    out["summary"] = std::move(summary);
    out["rows"] = std::move(rows);
    out["monthly"] = std::move(monthly);
    return out;
}

Result<json> budget_save(Db& db, const json& body) {
    const std::optional<int64_t> account_id = i(body, "account_id");
    if (!account_id) return fail("account_id required");
    // A missing budget_year means today's year.
    const int64_t year = i(body, "budget_year").value_or(today().year);
    // An infinite or NaN amount is refused; an absent or non-numeric one saves 0.
    const double planned = TRY(finite_amount(body, "planned_amount")).value_or(0);
    const std::string notes = s(body, "notes").value_or("");

    // The look-up and the write share one transaction that is committed only after the write
    // succeeds; any TRY failure returns before the commit.
    Transaction tx = TRY(Transaction::begin(db));
    // Picks the same plan budgets_get shows: the highest id for the account and year.
    auto current =
        TRY(db.opt_i64("SELECT id FROM budget_plan WHERE account_id=? AND budget_year=? ORDER BY id DESC LIMIT 1",
                       {*account_id, year}));
    int64_t id;
    if (current) {
        id = *current;
        // An update also sets budget_type back to 'annual'.
        TRY_S(db.change_rows("budget_plan", "id", id,
                             "UPDATE budget_plan SET planned_amount=?,notes=?,budget_type='annual' WHERE id=?",
                             {planned, notes, id}));
    } else {
        id = TRY(db.insert_one("budget_plan",
                               "INSERT INTO budget_plan(account_id,budget_year,budget_type,planned_amount,notes) "
                               "VALUES(?,?,'annual',?,?)",
                               {*account_id, year, planned, notes}));
    }
    TRY_S(tx.commit());
    return json{{"id", id}, {"message", "Budget saved"}};
}

Result<json> budget_delete(Db& db, int64_t id) {
    TRY_S(db.change_rows("budget_plan", "id", id, "DELETE FROM budget_plan WHERE id=?", {id}));
    return json{{"message", "Budget deleted"}};
}

void bind_budget_routes(RouteBinder& r) {
    r.on("GET /api/budgets", [](Ctx& c) -> Result<Reply> { return budgets_get(c.db(), c.params); });
    r.on("POST /api/budgets", [](Ctx& c) -> Result<Reply> { return budget_save(c.db(), c.body); });
    // The {id} segment of the path arrives as c.id.
    r.on("DELETE /api/budgets/{id}", [](Ctx& c) -> Result<Reply> { return budget_delete(c.db(), *c.id); });
}

}  // namespace selvane
