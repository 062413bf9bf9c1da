/*
 * Checks the budget overview and the budget save and delete routes against books built by the
 * fixture's account, donation and expense helpers. Each overview row pairs a listed account with
 * its plan in force and its actual amount, and the summary and the twelve monthly entries are
 * rolled up from the same data. Rates are rounded to one decimal and monthly plans to cents, and
 * the cases below trace the numbers through that rounding.
 */
#include <limits>

#include "support/reports_support.h"

namespace selvane::testing {
namespace {

class BudgetsTest : public ReportsFixture {
protected:
    // The year defaults to 2024 so most tests can read the overview without passing one; passing
    // nullptr sends no year at all.
    json overview(json params = json{{"year", 2024}}) { return ok("GET", "/api/budgets", params); }
    int64_t save(json body) { return ok("POST", "/api/budgets", nullptr, body)["id"].get<int64_t>(); }
    // Returns a null json when the account has no row, so a missing row fails the comparison
    // instead of throwing.
    static json row_of(const json& o, int64_t account_id) {
        for (const json& r : o["rows"])
            if (r["account_id"] == account_id) return r;
        return nullptr;
    }
};

// 1 against a plan of 16 is 6.25%, shown as 6.3, and the variance is 1 - 16 = -15. The monthly
// plan is 16 / 12, rounded to 1.33. March's rate of 75.2 comes from that rounded 1.33; 1 divided
// by the unrounded 1.333... would give 75.0.
TEST_F(BudgetsTest, ExecutionRateAndMonthlyPlanRounding) {
    const int64_t a = account("110101", "십일조", "income");
    donation("2024-03-01", a, 1);
    save({{"account_id", a}, {"budget_year", 2024}, {"planned_amount", 16}});
    json o = overview();
    json r = row_of(o, a);
    EXPECT_EQ(r["execution_rate"], 6.3);
    EXPECT_EQ(r["variance"], -15.0);
    EXPECT_EQ(o["summary"]["income_rate"], 6.3);
    for (const json& m : o["monthly"]) EXPECT_EQ(m["income_planned"], 1.33);
    EXPECT_EQ(o["monthly"][2]["income_actual"], 1.0);
    EXPECT_EQ(o["monthly"][2]["income_rate"], 75.2);  // 1 / 1.33
}

// A plan of zero gives a rate of 0, not a division error. A negative plan keeps its sign, so 50 /
// -200 gives -25. Each case gets its own expense account (codes 210110, 210111, ...) so earlier
// cases do not mix into its row.
TEST_F(BudgetsTest, RateTable) {
    struct Case {
        double planned, actual, rate;
    } cases[] = {{16, 1, 6.3}, {0, 500, 0}, {3, 2, 66.7}, {-200, 50, -25}, {1000, 1000, 100}, {8, 1, 12.5}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string code = "2101" + std::to_string(10 + n++);
        const int64_t a = account(code, code, "expense");
        expense("2024-06-01", a, c.actual);
        save({{"account_id", a}, {"budget_year", 2024}, {"planned_amount", c.planned}});
        EXPECT_EQ(row_of(overview(), a)["execution_rate"], c.rate) << c.planned << " " << c.actual;
    }
}

// The income parent is left out because it has a child, and the asset account is left out because
// of its kind. The expense parent is listed because its only child is inactive. Expense rows come
// before income rows, and a row with no plan has a null id, zeros, empty notes and exactly ten
// fields.
TEST_F(BudgetsTest, RowsListActiveLeafAccountsExpenseFirst) {
    const int64_t gwan = account("110000", "헌금", "income", 1);
    const int64_t tithe = account("110101", "십일조", "income", 3, gwan);
    const int64_t inactive_child = account("210101", "관리비", "expense", 3, std::nullopt, 0);
    const int64_t parent_with_dead_child = account("210000", "관리", "expense", 1);
    sql("UPDATE account_structure SET parent_id=? WHERE id=?", {parent_with_dead_child, inactive_child});
    account("990101", "현금", "asset");
    json o = overview();
    ASSERT_EQ(o["rows"].size(), 2u);
    EXPECT_EQ(o["rows"][0]["account_id"], parent_with_dead_child);
    EXPECT_EQ(o["rows"][1]["account_id"], tithe);
    const json r = o["rows"][1];
    EXPECT_EQ(r["budget_id"], nullptr);
    EXPECT_EQ(r["planned_amount"], 0.0);
    EXPECT_EQ(r["notes"], "");
    EXPECT_EQ(r["execution_rate"], 0.0);
    EXPECT_EQ(r.size(), 10u);
}

// Of two plans for one account and year, the later insert is in force, and its NULL notes read as
// "". Saving again updates that row in place and returns its id, reading "1,200,000" with its
// separators, while the older row keeps 100. Deleting the newer row makes the older one current
// again. Deleting an id that does not exist still reports success, while an id that is not a
// number fails to parse.
TEST_F(BudgetsTest, PlanInForceIsTheHighestIdRow) {
    const int64_t a = account("110101", "십일조", "income");
    const int64_t older =
        sql("INSERT INTO budget_plan(account_id,budget_year,planned_amount,notes) VALUES(?,2024,100,'old')", {a});
    const int64_t newer =
        sql("INSERT INTO budget_plan(account_id,budget_year,planned_amount,notes) VALUES(?,2024,200,NULL)", {a});
    EXPECT_EQ(row_of(overview(), a)["budget_id"], newer);
    EXPECT_EQ(row_of(overview(), a)["notes"], "");

    EXPECT_EQ(save({{"account_id", a}, {"budget_year", 2024}, {"planned_amount", "1,200,000"}, {"notes", "n"}}), newer);
    json r = row_of(overview(), a);
    EXPECT_EQ(r["planned_amount"], 1200000.0);
    EXPECT_EQ(r["notes"], "n");
    EXPECT_EQ(db().one_f64("SELECT planned_amount FROM budget_plan WHERE id=?", {older}).value(), 100.0);

    EXPECT_EQ(ok("DELETE", "/api/budgets/" + std::to_string(newer))["message"], "Budget deleted");
    EXPECT_EQ(row_of(overview(), a)["budget_id"], older);
    EXPECT_EQ(ok("DELETE", "/api/budgets/987654")["message"], "Budget deleted");
    EXPECT_EQ(err("DELETE", "/api/budgets/abc"), "invalid digit found in string");
}

// With no budget_year the save takes the year from the pinned clock. The plan is stored for an
// inactive account with a negative amount and type "annual", yet that account gets no row in the
// overview.
TEST_F(BudgetsTest, SaveStoresAnyAccountAndSign) {
    const int64_t inactive = account("110101", "옛 헌금", "income", 3, std::nullopt, 0);
    for (const PinnedDay& day : kPinnedDays) {  // no year: the clock's
        SCOPED_TRACE(day.now);
        ClockPin pin{day.now};
        const json reply = ok("POST", "/api/budgets", nullptr, {{"account_id", inactive}, {"planned_amount", -5}});
        EXPECT_EQ(reply["message"], "Budget saved");
        const int64_t id = reply["id"];
        EXPECT_EQ(db().one_i64("SELECT budget_year FROM budget_plan WHERE id=?", {id}).value(), day.year);
        EXPECT_EQ(db().one_f64("SELECT planned_amount FROM budget_plan WHERE id=?", {id}).value(), -5.0);
        EXPECT_EQ(db().one_text("SELECT budget_type FROM budget_plan WHERE id=?", {id}).value(), "annual");
        EXPECT_TRUE(overview({{"year", day.year}})["rows"].empty());
    }
}

TEST_F(BudgetsTest, SaveRefusals) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        json body;
        const char* error;
    } cases[] = {
        {json::object(), "account_id required"},
        {{{"account_id", "x"}}, "account_id required"},
        {{{"account_id", 1.5}}, "account_id required"},
        {{{"account_id", 1}, {"planned_amount", "1e999"}}, "planned_amount must be a finite number"},
        {{{"account_id", 1}, {"planned_amount", "NaN"}}, "planned_amount must be a finite number"},
        {{{"account_id", 1}, {"planned_amount", inf}}, "planned_amount must be a finite number"},
    };
    // An account_id that is missing, text or fractional is refused, and so is an amount that
    // overflows, is NaN or is infinite. After every refusal the table is still empty.
    for (const Case& c : cases) EXPECT_EQ(err("POST", "/api/budgets", nullptr, c.body), c.error) << c.body.dump();
    EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM budget_plan").value(), 0);
}

TEST_F(BudgetsTest, YearParameterAndDefault) {
    const int64_t a = account("110101", "십일조", "income");
    donation("2022-05-05", a, 70);
    donation("2023-05-05", a, 30);
    // Without a year the overview takes the latest year with records, here 2023. "2022" as text is
    // accepted, while 2022.5 is not a whole year and falls back to that default.
    EXPECT_EQ(overview(nullptr)["year"], 2023);  // the data period's year
    EXPECT_EQ(overview({{"year", "2022"}})["year"], 2022);
    EXPECT_EQ(row_of(overview({{"year", "2022"}}), a)["actual_amount"], 70.0);
    EXPECT_EQ(overview({{"year", 2022.5}})["year"], 2023);
}

// The summary adds only accounts that have rows, so it counts the leaf's 100 but not the parent's
// 10. The monthly figures take every record of the year, whatever its account or its time of day:
// January shows 100 + 10 = 110 and February shows the inactive account's 1. The 2023 donation is
// counted nowhere. The monthly plan is 1000000 / 12 = 83333.33. December's expense rate is 0
// because no expense plan exists.
TEST_F(BudgetsTest, MonthlyActualsTakeEveryRecordRowsOnlyBudgetAccounts) {
    const int64_t gwan = account("110000", "헌금", "income", 1);
    const int64_t leaf = account("110101", "십일조", "income", 3, gwan);
    const int64_t dead = account("120101", "옛 헌금", "income", 3, std::nullopt, 0);
    const int64_t cost = account("210101", "관리비", "expense");
    donation("2024-01-31", leaf, 100);
    donation("2024-01-15 09:00", gwan, 10);
    donation("2024-02-29", dead, 1);
    donation("2023-12-31", leaf, 1000);
    expense("2024-12-31", cost, 40);
    save({{"account_id", leaf}, {"budget_year", 2024}, {"planned_amount", 1000000}});
    json o = overview();
    EXPECT_EQ(o["summary"]["income_actual"], 100.0);
    EXPECT_EQ(o["summary"]["income_budget"], 1000000.0);
    EXPECT_EQ(o["summary"]["expense_actual"], 40.0);
    EXPECT_EQ(o["summary"]["net_actual"], 60.0);
    EXPECT_EQ(o["summary"]["net_budget"], 1000000.0);
    EXPECT_EQ(o["monthly"][0]["income_actual"], 110.0);
    EXPECT_EQ(o["monthly"][0]["income_planned"], 83333.33);
    EXPECT_EQ(o["monthly"][1]["income_actual"], 1.0);
    EXPECT_EQ(o["monthly"][11]["expense_actual"], 40.0);
    EXPECT_EQ(o["monthly"][11]["expense_rate"], 0.0);
    ASSERT_EQ(o["monthly"].size(), 12u);
    EXPECT_EQ(o["monthly"][11]["month"], 12);
}

}  // namespace
}  // namespace selvane::testing
