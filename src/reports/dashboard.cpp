/*
 * Builds the start-screen summary as one JSON reply. dashboard first picks a year: the `year`
 * parameter, or else the data period's recommended year. Over that calendar year it gets the
 * offering and expense totals from range_totals and the monthly sums from month_sums; it also
 * totals the current calendar month. It adds the active member count, the five newest offerings of
 * the year and the five accounts with the largest offering sums. Every yearly query is bound to
 * the same start and end texts, so all the yearly figures cover the same days.
 */
#include "reports/dashboard.h"

#include <array>
#include <string>

#include "api/fields.h"
#include "reports/book_sums.h"
#include "reports/data_period.h"
#include "reports/figures.h"
#include "store/dates.h"
#include "store/queries.h"
#include "store/tables.h"

namespace selvane {

namespace {

// Index 0 collects rows without a readable month.
Result<std::array<double, 13>> month_sums(Db& db, const DatedTable& b, const std::string& start,
                                          const std::string& end) {
    // The month is read from characters 6 and 7 of the stored date, so "2024-03-15" gives 3, while
    // text with no leading digits there casts to 0.
    const std::string month = std::string("CAST(substr(") + b.date_column + ",6,2) AS INTEGER)";
    // Rows are filtered through day_expr, but each row is grouped by the month cast of its raw
    // column.
    json rows = TRY(qs(db,
                       "SELECT " + month + " m, COALESCE(SUM(amount),0) amount FROM " + b.table + " WHERE " +
                           day_expr(b) + " BETWEEN ? AND ? GROUP BY " + month,
                       {start, end}));
    // Value-initialised to zeros, so a month with no rows stays 0.
    std::array<double, 13> out{};
    for (const json& row : rows) {
        const int64_t m = i(row, "m").value_or(0);
        // Only casts from 0 to 12 land in the array; "2024-13-01" gives 13 and is dropped, not
        // written past the end.
        if (m >= 0 && m <= 12) out[m] += f(row, "amount").value_or(0);
    }
    return out;
}

// The five newest offerings of the range, in the order that book_order gives for newest_first.
std::string recent_sql() {
    return "SELECT donation_date, donor_name, amount FROM donations WHERE " + day_expr(kDonations) +
           " BETWEEN ? AND ? " + book_order(kDonations, BookOrder::newest_first) + " LIMIT 5";
}

std::string top_sql() {
    return "SELECT COALESCE(a.account_name,'?\?') name, COALESCE(SUM(d.amount),0) amount FROM donations d "
           "LEFT JOIN account_structure a ON a.id=d.account_id WHERE " +
           day_expr(kDonations, "d") +
           " BETWEEN ? AND ? "
           "GROUP BY d.account_id, a.account_name ORDER BY amount DESC LIMIT 5";
}

}  // namespace

Result<json> dashboard(Db& db, const json& params) {
    const int64_t year = year_or_recommended(db, params);
    const std::string start = std::to_string(year) + "-01-01";
    const std::string end = std::to_string(year) + "-12-31";

    const RangeTotals income = TRY(range_totals(db, kDonations, start, end));
    const RangeTotals expense = TRY(range_totals(db, kExpenses, start, end));

    // The month comes from today's date, not from `year`, so when an earlier year is chosen,
    // month_income and month_expense belong to another year.
    const Ymd now = today();
    const std::string month_start = ymd_text(now.year, now.month, 1);
    const std::string month_end = ymd_text(now.year, now.month, last_day(now.year, now.month));
    const double month_income = TRY(range_totals(db, kDonations, month_start, month_end)).amount;
    const double month_expense = TRY(range_totals(db, kExpenses, month_start, month_end)).amount;

    const auto income_months = TRY(month_sums(db, kDonations, start, end));
    const auto expense_months = TRY(month_sums(db, kExpenses, start, end));
    json monthly = json::array();
    // Only slots 1 to 12 are listed, so sums whose month was unreadable (slot 0) count in
    // total_income but appear in no month.
    for (int m = 1; m <= 12; ++m) {
        json month = json::object();
        month["month"] = m;
        month["label"] = std::to_string(m) + "월";
        month["income"] = income_months[m];
        month["expense"] = expense_months[m];
        month["balance"] = income_months[m] - expense_months[m];
        monthly.push_back(std::move(month));
    }

    const int64_t members = TRY(db.one_i64("SELECT COUNT(*) FROM members WHERE is_active=1"));

    const json latest = TRY(qs(db, recent_sql(), {start, end}));
    json recent = json::array();
    for (const json& row : latest) {
        json item = json::object();
        // The date is copied as stored, possibly null, while name and amount fall back to "" and
        // 0.
        item["date"] = row["donation_date"];
        item["donor_name"] = s(row, "donor_name").value_or("");
        item["amount"] = f(row, "amount").value_or(0);
        recent.push_back(std::move(item));
    }
    // These rows are passed on as the statement returns them, with only name and amount.
    json top = TRY(qs(db, top_sql(), {start, end}));

    json out = json::object();
    out["year"] = year;
    out["total_income"] = income.amount;
    out["total_expense"] = expense.amount;
    out["balance"] = income.amount - expense.amount;
    out["donation_count"] = income.count;
    out["expense_count"] = expense.count;
    out["month_income"] = month_income;
    out["month_expense"] = month_expense;
    out["member_count"] = members;
    out["monthly"] = std::move(monthly);
    out["recent_donations"] = std::move(recent);
    out["top_accounts"] = std::move(top);
    return out;
}

void bind_dashboard_routes(RouteBinder& r) {
    r.on("GET /api/reports/dashboard", [](Ctx& c) -> Result<Reply> { return dashboard(c.db(), c.params); });
}

}  // namespace selvane
