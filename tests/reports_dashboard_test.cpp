/*
 * Tests for the dashboard endpoint. They check how the year is chosen, the year totals, the
 * twelve-month series, the latest donations and the top accounts. Each test seeds its own
 * accounts, members, donations and expenses through ReportsFixture helpers. Where the current day
 * matters, a test pins the clock with ClockPin, then reads the response through board().
 */
#include "support/reports_support.h"

namespace selvane::testing {
namespace {

class DashboardTest : public ReportsFixture {
protected:
    // A null params sends no query, so the endpoint has to choose the year by itself.
    json board(json params = nullptr) { return ok("GET", "/api/reports/dashboard", params); }
};

TEST_F(DashboardTest, EmptyBooksShowTheClocksYear) {
    // With no rows at all, the reported year is the year of each pinned clock day.
    for (const PinnedDay& day : kPinnedDays) {
        ClockPin pin{day.now};
        EXPECT_EQ(board()["year"], day.year) << day.now;
    }
    // The pin stays in force for the rest of the test, so the zero totals below are read against a
    // fixed day.
    ClockPin pin{kPinnedDays[0].now};
    json d = board();
    for (const char* key : {"total_income", "total_expense", "balance", "month_income", "month_expense"})
        EXPECT_EQ(d[key], 0.0) << key;
    for (const char* key : {"donation_count", "expense_count", "member_count"}) EXPECT_EQ(d[key], 0) << key;
    // The series always has twelve entries, labelled "1월" to "12월", even when there are no
    // records.
    ASSERT_EQ(d["monthly"].size(), 12u);
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(d["monthly"][m - 1], json({{"month", m},
                                             {"label", std::to_string(m) + "월"},
                                             {"income", 0.0},
                                             {"expense", 0.0},
                                             {"balance", 0.0}}));
    EXPECT_EQ(d["recent_donations"], json::array());
    EXPECT_EQ(d["top_accounts"], json::array());
}

TEST_F(DashboardTest, FilledYear) {
    const int64_t tithe = account("110101", "십일조", "income");
    const int64_t thanks = account("110102", "감사", "income");
    const int64_t cost = account("210101", "관리비", "expense");
    const int64_t m = member("김철수");
    member("이영희");
    // A member created with 0 is left out, so member_count is 2.
    member("박옛날", 0);
    // The 2023 donations are 100 + 50 + 7 + 8 = 165 over four rows. The 2022 row of 9999 is
    // outside the year, and the balance is 165 - 30 = 135.
    donation("2023-01-10", tithe, 100, m, "김철수");
    donation("2023-12-31 23:00", thanks, 50, std::nullopt, std::nullopt);
    donation("2022-12-31", tithe, 9999);
    donation("2023-02-01", 4242, 7);  // its account row is gone
    // Account 4343 has no row either. Both orphan donations still count in the totals and the
    // February income of 15.
    donation("2023-02-02", 4343, 8);
    expense("2023-12-01", cost, 30);
    json d = board({{"year", "2023"}});
    EXPECT_EQ(d["year"], 2023);
    EXPECT_EQ(d["total_income"], 165.0);
    EXPECT_EQ(d["donation_count"], 4);
    EXPECT_EQ(d["total_expense"], 30.0);
    EXPECT_EQ(d["expense_count"], 1);
    EXPECT_EQ(d["balance"], 135.0);
    EXPECT_EQ(d["member_count"], 2);
    EXPECT_EQ(d["monthly"][0]["income"], 100.0);
    EXPECT_EQ(d["monthly"][1]["income"], 15.0);
    EXPECT_EQ(d["monthly"][11],
              json({{"month", 12}, {"label", "12월"}, {"income", 50.0}, {"expense", 30.0}, {"balance", 20.0}}));
    // Recent donations run newest first. A donation without a member or donor name is reported
    // with an empty donor_name.
    EXPECT_EQ(d["recent_donations"][0], json({{"date", "2023-12-31 23:00"}, {"donor_name", ""}, {"amount", 50.0}}));
    EXPECT_EQ(d["recent_donations"][3]["donor_name"], "김철수");
    const json top = d["top_accounts"];
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0], json({{"name", "십일조"}, {"amount", 100.0}}));
    EXPECT_EQ(top[1], json({{"name", "감사"}, {"amount", 50.0}}));
    EXPECT_EQ(top[2], json({{"name", "??"}, {"amount", 8.0}}));
    EXPECT_EQ(top[3], json({{"name", "??"}, {"amount", 7.0}}));
}

TEST_F(DashboardTest, DefaultYearComesFromTheDataPeriod) {
    donation("2021-04-04", account("110101", "십일조", "income"), 5);
    EXPECT_EQ(board()["year"], 2021);
    // A year parameter that is not a number is ignored, and the year again comes from the data,
    // here 2021.
    EXPECT_EQ(board({{"year", "20x1"}})["year"], 2021);
}

TEST_F(DashboardTest, CurrentMonthFollowsTheClockNotTheYear) {
    const int64_t a = account("110101", "십일조", "income");
    ClockPin pin{"2024-02-29 12:00:00"};
    donation("2024-02-01", a, 11);
    donation("2024-02-29 12:00", a, 22);
    expense("2024-02-01", a, 5);
    donation("2024-01-31", a, 100);
    donation("2020-05-05", a, 1);
    // The month figures follow the pinned clock's February 2024, not the requested 2020. Income is
    // 11 + 22 = 33, the 2024-01-31 row is excluded, and total_income holds only the 2020 row.
    json d = board({{"year", 2020}});
    EXPECT_EQ(d["total_income"], 1.0);
    EXPECT_EQ(d["month_income"], 33.0);
    EXPECT_EQ(d["month_expense"], 5.0);
}

TEST_F(DashboardTest, LatestFiveAreTheNewestDayHighestIdsFirst) {
    const int64_t a = account("110101", "십일조", "income");
    donation("2024-06-02", a, 1000);
    std::vector<int64_t> ids;
    // Six rows on an older day, with amounts 0 to 5. After the single 2024-06-02 row, the list
    // takes same-day rows by highest id, giving amounts 5, 4, 3, 2.
    for (int n = 0; n < 6; ++n) ids.push_back(donation("2024-06-01", a, n));
    json recent = board({{"year", 2024}})["recent_donations"];
    ASSERT_EQ(recent.size(), 5u);
    EXPECT_EQ(recent[0]["amount"], 1000.0);
    for (int n = 1; n < 5; ++n) EXPECT_EQ(recent[n]["amount"], double(6 - n)) << n;
}

TEST_F(DashboardTest, TopAccountsKeepsFiveLargest) {
    for (int n = 1; n <= 7; ++n) {
        // Codes run from 110111 to 110117 with amounts 10 to 70. Only the five largest, 70 down to
        // 30, are kept.
        const std::string code = "1101" + std::to_string(10 + n);
        donation("2024-01-01", account(code, code, "income"), n * 10);
    }
    json top = board({{"year", 2024}})["top_accounts"];
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[0]["amount"], 70.0);
    EXPECT_EQ(top[4]["amount"], 30.0);
}

}  // namespace
}  // namespace selvane::testing
