/*
 * Tests for the data-period settings endpoint. It counts the dated rows in each book table and
 * reports the smallest and largest stored date across those tables. It recommends a full-year
 * range for the year of the newest date, and falls back to the clock's year when there is none.
 * The journal() helper writes journal_entries rows directly through sql(), because no dedicated
 * seeding helper is used for them.
 */
#include "support/reports_support.h"

namespace selvane::testing {
namespace {

class DataPeriodTest : public ReportsFixture {
protected:
    json period() { return ok("GET", "/api/settings/data-period"); }
    // Only the date and the row count matter here, so the description, total and entry type are
    // fixed filler.
    void journal(const std::string& date, const std::string& number) {
        sql("INSERT INTO journal_entries(entry_date,entry_number,description,total_amount,entry_type) "
            "VALUES(?,?,'x',0,'manual')",
            {date, number});
    }
};

TEST_F(DataPeriodTest, EmptyBooksRecommendTheCurrentYear) {
    for (const PinnedDay& day : kPinnedDays) {
        ClockPin pin{day.now};
        const std::string y = std::to_string(day.year);
        // Empty books give the clock's year, a January-to-December range, null min and max dates,
        // and zero counts for all four tables.
        EXPECT_EQ(period(),
                  json({{"recommended_year", day.year},
                        {"start_date", y + "-01-01"},
                        {"end_date", y + "-12-31"},
                        {"min_date", nullptr},
                        {"max_date", nullptr},
                        {"counts", {{"cash_book", 0}, {"donations", 0}, {"expenses", 0}, {"journal_entries", 0}}}}))
            << day.now;
    }
}

TEST_F(DataPeriodTest, NewestDateOverAllBookTablesGivesTheYear) {
    const int64_t a = account("110101", "십일조", "income");
    donation("2023-03-01", a, 10);
    donation("2023-11-30", a, 10);
    // The newest date can come from any table. This expense makes 2024 the year, while min_date
    // still comes from the donations.
    expense("2024-01-05", a, 5);
    json p = period();
    EXPECT_EQ(p["recommended_year"], 2024);
    EXPECT_EQ(p["min_date"], "2023-03-01");
    EXPECT_EQ(p["max_date"], "2024-01-05");
    EXPECT_EQ(p["start_date"], "2024-01-01");
    EXPECT_EQ(p["end_date"], "2024-12-31");
    EXPECT_EQ(p["counts"]["donations"], 2);
    EXPECT_EQ(p["counts"]["expenses"], 1);
}

TEST_F(DataPeriodTest, OlderDataKeepsItsOwnYear) {
    // An old newest date is kept as the year and is not replaced by the clock's year. Account id 1
    // need not exist for the row to count.
    donation("2021-06-01", 1, 10);
    EXPECT_EQ(period()["recommended_year"], 2021);
}

TEST_F(DataPeriodTest, FutureJournalEntryMovesTheYear) {
    donation("2024-06-01", 1, 10);
    // A journal date years ahead of every other record still sets the recommended year.
    journal("2031-02-01", "20310201-0001");
    json p = period();
    EXPECT_EQ(p["recommended_year"], 2031);
    EXPECT_EQ(p["counts"]["journal_entries"], 1);
}

TEST_F(DataPeriodTest, BlankDatesAreNeitherCountedNorCompared) {
    // Empty and whitespace-only dates are dropped before counting and before the min/max
    // comparison.
    donation("   ", 1, 10);
    donation("", 1, 10);
    donation("2022-02-02", 1, 10);
    json p = period();
    EXPECT_EQ(p["counts"]["donations"], 1);
    EXPECT_EQ(p["min_date"], "2022-02-02");
}

TEST_F(DataPeriodTest, DatesAreComparedAsStoredText) {
    // The stored text, including its time part, is returned unchanged. The year is read from its
    // leading digits.
    donation("2024-05-01 10:00", 1, 10);
    json p = period();
    EXPECT_EQ(p["max_date"], "2024-05-01 10:00");
    EXPECT_EQ(p["recommended_year"], 2024);
}

TEST_F(DataPeriodTest, UnreadableNewestYearFallsBackToTheCurrentYear) {
    ClockPin pin{"2026-01-01 00:00:00"};
    // This text is the newest by string order, but it does not start with a readable year, so the
    // pinned 2026 is recommended.
    donation("31/12/2020", 1, 10);
    json p = period();
    EXPECT_EQ(p["max_date"], "31/12/2020");
    EXPECT_EQ(p["recommended_year"], 2026);
}

TEST_F(DataPeriodTest, OddStoredDatesCountAsThePlainDefinitionSays) {
    // A mix of text, blobs, integers, reals and padded strings. The expectations come from running
    // the same definition in SQLite (not null and TRIM not empty), so the endpoint must agree with
    // SQLite's own mixed-type MIN/MAX ordering.
    const SqlValue dates[] = {std::string(""),
                              std::string("  "),
                              std::string("\t2030-01-01"),
                              std::string("!"),
                              Blob{"  "},
                              Blob{"2099"},
                              int64_t{20240101},
                              2024.5,
                              std::string("2024-05-01"),
                              std::string(" 2031"),
                              std::string("2024-05-01 "),
                              std::string("\xED\x95\x9C")};
    for (const SqlValue& d : dates) {
        // Every value goes into both tables, so each table's own min and max equal the overall
        // ones checked below.
        sql("INSERT INTO donations(donation_date,account_id,amount) VALUES(?,1,1)", {d});
        sql("INSERT INTO cash_book(transaction_date,transaction_type,description,balance) VALUES(?,'x','x',0)", {d});
    }
    json p = period();
    for (const char* table : {"donations", "cash_book"}) {
        // The two tables name their date column differently.
        const std::string c = std::string(table) == "donations" ? "donation_date" : "transaction_date";
        const std::string dated =
            " FROM " + std::string(table) + " WHERE " + c + " IS NOT NULL AND TRIM(" + c + ")<>''";
        EXPECT_EQ(p["counts"][table], db().one_i64("SELECT COUNT(*)" + dated).value()) << table;
        auto lo = qs(db(), "SELECT MIN(" + c + ") v" + dated);
        auto hi = qs(db(), "SELECT MAX(" + c + ") v" + dated);
        ASSERT_TRUE(lo.ok() && hi.ok());
        EXPECT_EQ(p["min_date"], s(lo.value()[0], "v").value()) << table;
        EXPECT_EQ(p["max_date"], s(hi.value()[0], "v").value()) << table;
    }
}

TEST_F(DataPeriodTest, MissingTableOnlyDropsOut) {
    journal("2019-01-01", "20190101-0001");
    // A missing table is simply left out of counts instead of failing the request. The remaining
    // tables still decide the year.
    sql("DROP TABLE cash_book");
    json p = period();
    EXPECT_FALSE(p["counts"].contains("cash_book"));
    EXPECT_EQ(p["counts"]["journal_entries"], 1);
    EXPECT_EQ(p["recommended_year"], 2019);
}

}  // namespace
}  // namespace selvane::testing
