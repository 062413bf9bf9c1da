/*
 * Tests for the period report and the opening-balance endpoint. They cover how the date range is
 * defaulted, swapped and cleaned up. They also check that every month in the range appears in
 * order and that account rows are built from records inside the range. The opening-balance cases
 * show the cutoff is compared as text and is strictly exclusive.
 */
#include "support/reports_support.h"

namespace selvane::testing {
namespace {

class PeriodReportTest : public ReportsFixture {
protected:
    json report(json params) { return ok("GET", "/api/reports/period", params); }
    // Collects each monthly entry's "name" (year-month) so the month order can be compared in one
    // assertion.
    static std::vector<std::string> names(const json& r) {
        std::vector<std::string> out;
        for (const json& m : r["monthly"]) out.push_back(m["name"]);
        return out;
    }
};

TEST_F(PeriodReportTest, DefaultRangeRunsFromJanuaryToToday) {
    for (const PinnedDay& day : kPinnedDays) {
        SCOPED_TRACE(day.now);
        ClockPin pin{day.now};
        const std::string y = std::to_string(day.year);
        // With no parameters, the range runs from January 1 of the clock's year to the clock's
        // day, with one monthly entry per month so far.
        json r = report(nullptr);
        EXPECT_EQ(r["start_date"], y + "-01-01");
        EXPECT_EQ(r["end_date"], day.today);
        EXPECT_EQ(r["monthly"].size(), size_t(day.month));
        EXPECT_EQ(r["monthly"][0]["label"], y + "년 1월");
    }
}

TEST_F(PeriodReportTest, RangeIsNormalisedSwappedOrDefaulted) {
    ClockPin pin{"2024-02-29 12:00:00"};
    struct Case {
        json params;
        std::string start, end;
    } cases[] = {
        {{{"start_date", "2024-05-10"}, {"end_date", "2024-03-15"}}, "2024-03-15", "2024-05-10"},
        {{{"start_date", "2024-13-01"}}, "2024-01-01", "2024-02-29"},
        {{{"start_date", " 2024-02-03 "}, {"end_date", "2024-02-29T10:00"}}, "2024-02-03", "2024-02-29"},
    };
    for (const Case& c : cases) {
        json r = report(c.params);
        EXPECT_EQ(r["start_date"], c.start) << c.params.dump();
        EXPECT_EQ(r["end_date"], c.end) << c.params.dump();
    }
}

TEST_F(PeriodReportTest, MonthsCoverTheRangeWithoutGapsAndOnlyItsRecords) {
    const int64_t in = account("110101", "십일조", "income");
    const int64_t out = account("210101", "관리비", "expense");
    donation("2024-03-14", in, 1000);
    donation("2024-03-15", in, 10);
    donation("2024-05-10 23:59", in, 20);
    donation("2024-05-11", in, 1000);
    expense("2024-03-20", out, 4);
    // After the swap the range is 03-15 to 05-10. The 03-14 and 05-11 rows fall outside it, while
    // the 05-10 23:59 row is inside even with its time. The empty April still appears with 0.
    json r = report({{"start_date", "2024-05-10"}, {"end_date", "2024-03-15"}});
    EXPECT_EQ(names(r), (std::vector<std::string>{"2024-03", "2024-04", "2024-05"}));
    EXPECT_EQ(r["monthly"][0], json({{"month", 3},
                                     {"year", 2024},
                                     {"name", "2024-03"},
                                     {"label", "2024년 3월"},
                                     {"income", 10.0},
                                     {"expense", 4.0},
                                     {"balance", 6.0}}));
    EXPECT_EQ(r["monthly"][1]["income"], 0.0);
    EXPECT_EQ(r["monthly"][2]["label"], "2024년 5월");
    EXPECT_EQ(r["monthly"][2]["income"], 20.0);
    EXPECT_EQ(r["total_income"], 30.0);
    EXPECT_EQ(r["donation_count"], 2);
    EXPECT_EQ(r["total_expense"], 4.0);
    EXPECT_EQ(r["expense_count"], 1);
    EXPECT_EQ(r["balance"], 26.0);
}

TEST_F(PeriodReportTest, MonthsRunAcrossTheYearEnd) {
    // Months are listed across the year boundary even when there are no records at all.
    json r = report({{"start_date", "2023-11-01"}, {"end_date", "2024-02-29"}});
    EXPECT_EQ(names(r), (std::vector<std::string>{"2023-11", "2023-12", "2024-01", "2024-02"}));
    EXPECT_EQ(r["monthly"][1]["label"], "2023년 12월");
}

TEST_F(PeriodReportTest, AccountsListActiveAccountsWithTheirOwnRecords) {
    const int64_t gwan = account("110000", "헌금", "income", 1);
    // The parent account's amount is its own 5, not a rollup of its children.
    const int64_t leaf = account("110101", "십일조", "income", 3, gwan);
    account("110102", "감사", "income", 3, gwan);
    // The last argument 0 keeps this account out of the list. Its 100 still counts in the totals:
    // 5 + 7 + 8 + 100 = 120.
    const int64_t dead = account("120101", "옛 헌금", "income", 3, std::nullopt, 0);
    const int64_t cost = account("210101", "관리비", "expense");
    account("990101", "현금", "asset");
    donation("2024-01-02", gwan, 5);
    donation("2024-01-03", leaf, 7);
    donation("2024-01-04", leaf, 8);
    donation("2024-01-05", dead, 100);
    expense("2024-01-06", cost, 3);
    json r = report({{"start_date", "2024-01-01"}, {"end_date", "2024-01-31"}});
    // The expected order puts the expense account first, then the income accounts by code. An
    // income account without records is listed with zero amount and count, and the asset account
    // is absent.
    const json expected = json::array({
        {{"account_code", "210101"},
         {"account_name", "관리비"},
         {"level", 3},
         {"account_type", "expense"},
         {"amount", 3.0},
         {"count", 1}},
        {{"account_code", "110000"},
         {"account_name", "헌금"},
         {"level", 1},
         {"account_type", "income"},
         {"amount", 5.0},
         {"count", 1}},
        {{"account_code", "110101"},
         {"account_name", "십일조"},
         {"level", 3},
         {"account_type", "income"},
         {"amount", 15.0},
         {"count", 2}},
        {{"account_code", "110102"},
         {"account_name", "감사"},
         {"level", 3},
         {"account_type", "income"},
         {"amount", 0},
         {"count", 0}},
    });
    EXPECT_EQ(r["accounts"], expected);
    EXPECT_EQ(r["total_income"], 120.0);
    EXPECT_EQ(r["monthly"][0]["income"], 120.0);
}

class OpeningBalanceTest : public ReportsFixture {};

TEST_F(OpeningBalanceTest, CountsOnlyRecordsStrictlyBeforeTheDate) {
    const int64_t in = account("110101", "십일조", "income");
    const int64_t out = account("210101", "관리비", "expense");
    donation("2024-12-31", in, 100);
    donation("2025-02-28 20:00", in, 50);
    donation("2025-03-01", in, 1000);
    expense("2025-01-10", out, 30);
    expense("2025-03-01", out, 1000);
    // The pin is set after most seeding, because it only decides the default date, 2026-01-01.
    ClockPin pin{"2026-06-15 12:00:00"};
    donation("2026-01-01", in, 7);
    struct Case {
        json params;
        std::string date;
        double balance;
    } cases[] = {
        {{{"date", "2025-03-01"}}, "2025-03-01", 120}, {{{"date", 2025}}, "2025", 100}, {nullptr, "2026-01-01", 120},
        {{{"date", ""}}, "2026-01-01", 120},           {{{"date", "zzz"}}, "zzz", 127},
    };
    for (const Case& c : cases) {
        json r = ok("GET", "/api/reports/opening-balance", c.params);
        EXPECT_EQ(r, json({{"date", c.date}, {"opening_balance", c.balance}})) << c.params.dump();
    }
}

}  // namespace
}  // namespace selvane::testing
