/*
 * Serves two read-only reports. period_report takes a date range from the parameters, sums
 * offerings and expenses over it with range_totals, and sums each active account with accounts_sql
 * and each "YYYY-MM" with month_sums. It then walks every calendar month that overlaps the range,
 * giving 0 to months without rows. opening_balance subtracts the expenses from the offerings dated
 * strictly before one day. Every date filter goes through day_expr, so the totals, accounts and
 * months all select by the same day expression.
 */
#include "reports/period_report.h"

#include <map>
#include <optional>
#include <string>

#include "api/fields.h"
#include "reports/book_sums.h"
#include "reports/figures.h"
#include "store/dates.h"
#include "store/errors.h"
#include "store/queries.h"
#include "store/tables.h"

namespace selvane {

namespace {

// Active income accounts are joined to offerings, and active expense accounts to expenses. The
// date test sits in the ON clause, so an account without rows in the range still appears with
// amount 0 and count 0. The numbered ?1 and ?2 let both halves reuse the two bound values.
std::string accounts_sql() {
    return R"SQL(
SELECT a.account_code,a.account_name,a.level,a.account_type,
       COALESCE(SUM(d.amount),0) amount,COUNT(d.id) count
FROM account_structure a
LEFT JOIN donations d ON a.id=d.account_id AND )SQL" +
           day_expr(kDonations, "d") + R"SQL( BETWEEN ?1 AND ?2
WHERE a.account_type='income' AND a.is_active=1
GROUP BY a.id
UNION ALL
SELECT a.account_code,a.account_name,a.level,a.account_type,
       COALESCE(SUM(e.amount),0) amount,COUNT(e.id) count
FROM account_structure a
LEFT JOIN expenses e ON a.id=e.account_id AND )SQL" +
           day_expr(kExpenses, "e") + R"SQL( BETWEEN ?1 AND ?2
WHERE a.account_type='expense' AND a.is_active=1
GROUP BY a.id
ORDER BY account_type,account_code
)SQL";
}

// Sums per "YYYY-MM" of the range.
Result<std::map<std::string, double>> month_sums(Db& db, const DatedTable& b, const std::string& start,
                                                 const std::string& end) {
    const std::string table = b.table, date_col = b.date_column;
    // Sums are keyed by the first seven characters of the stored date, so "2024-03-15" counts
    // under "2024-03".
    json rows = TRY(qs(db,
                       "SELECT substr(" + date_col + ",1,7) ym, COALESCE(SUM(amount),0) amount FROM " + table +
                           " WHERE " + day_expr(b) + " BETWEEN ? AND ? GROUP BY substr(" + date_col + ",1,7)",
                       {start, end}));
    std::map<std::string, double> out;
    for (const json& row : rows) {
        auto it = row.find("ym");
        // A row whose key is not text cannot match any month name built below, so it is skipped.
        if (it == row.end() || !it->is_string()) continue;
        out[it->get<std::string>()] = f(row, "amount").value_or(0);
    }
    return out;
}

// Reads the first four characters as an integer, e.g. "2024-03-01" gives 2024; shorter text or a
// parse failure gives nullopt.
std::optional<int64_t> year_of(const std::string& date) {
    if (date.size() < 4) return std::nullopt;
    auto y = parse_i64(std::string_view(date).substr(0, 4));
    if (!y.ok()) return std::nullopt;
    return y.value();
}

Result<double> sum_before(Db& db, const DatedTable& b, const std::string& date) {
    json rows =
        TRY(qs(db, std::string("SELECT SUM(amount) s FROM ") + b.table + " WHERE " + day_expr(b) + "<?", {date}));
    // SUM over no rows yields NULL, which is read here as 0.
    return rows.empty() ? 0.0 : f(rows[0], "s").value_or(0);
}

}  // namespace

Result<json> period_report(Db& db, const json& params) {
    const auto [start, end] = date_range(params, start_year(), today_s());

    const RangeTotals income = TRY(range_totals(db, kDonations, start, end));
    const RangeTotals expense = TRY(range_totals(db, kExpenses, start, end));
    json accounts = TRY(qs(db, accounts_sql(), {start, end}));
    const auto income_months = TRY(month_sums(db, kDonations, start, end));
    const auto expense_months = TRY(month_sums(db, kExpenses, start, end));

    // An unreadable start falls back to this year, and an unreadable end to first_year, so at
    // least one year is walked.
    const int64_t first_year = year_of(start).value_or(today().year);
    const int64_t last_year = year_of(end).value_or(first_year);
    json monthly = json::array();
    for (int64_t y = first_year; y <= last_year; ++y) {
        for (int m = 1; m <= 12; ++m) {
            // A month is kept when its last day is not before start and its first day is not after
            // end, compared as text. For 2024-03-15..2024-05-10 this keeps March, April and May.
            // month_days gives February 2024 its 29 days.
            if (ymd_text(y, m, month_days(y, m)) < start || ymd_text(y, m, 1) > end) continue;
            char mm[4];
            snprintf(mm, sizeof mm, "%02d", m);
            // This name has the same form as the month_sums keys, so a month finds its sums only
            // when the dates are stored zero-padded.
            const std::string name = std::to_string(y) + "-" + mm;
            auto in = income_months.find(name);
            auto out = expense_months.find(name);
            const double inc = in == income_months.end() ? 0 : in->second;
            const double exp = out == expense_months.end() ? 0 : out->second;
            json month = json::object();
            month["month"] = m;
            month["year"] = y;
            month["name"] = name;
            month["label"] = std::to_string(y) + "년 " + std::to_string(m) + "월";
            month["income"] = inc;
            month["expense"] = exp;
            month["balance"] = inc - exp;
            monthly.push_back(std::move(month));
        }
    }

    json out = json::object();
    out["start_date"] = start;
    out["end_date"] = end;
    out["total_income"] = income.amount;
    out["total_expense"] = expense.amount;
    out["balance"] = income.amount - expense.amount;
    out["donation_count"] = income.count;
    out["expense_count"] = expense.count;
    out["monthly"] = std::move(monthly);
    out["accounts"] = std::move(accounts);
    return out;
}

Result<json> opening_balance(Db& db, const json& params) {
    // The date is used as given, unvalidated, and compared as text against day_expr.
    const std::string date = p_s(params, "date").value_or(start_year());
    const double income = TRY(sum_before(db, kDonations, date));
    const double expense = TRY(sum_before(db, kExpenses, date));
    return json{{"date", date}, {"opening_balance", income - expense}};
}

void bind_period_report_routes(RouteBinder& r) {
    r.on("GET /api/reports/period", [](Ctx& c) -> Result<Reply> { return period_report(c.db(), c.params); });
    r.on("GET /api/reports/opening-balance", [](Ctx& c) -> Result<Reply> { return opening_balance(c.db(), c.params); });
}

}  // namespace selvane
