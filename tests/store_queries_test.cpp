// The query runners: rows as JSON, single integers, the library's texts and
// counts of rows in a day range.
#include "store/queries.h"
#include "support/app_support.h"

using namespace selvane;

namespace {

// Runs against AppFixture's database and uses its ok() request helper.
class QueryHelpers : public selvane::testing::AppFixture {};

TEST_F(QueryHelpers, QsMapsEveryStorageClass) {
    // Each storage class in one row: a repeated column name keeps the last value (a is 3), the
    // blob bytes 00 ff become base64 "AP8=", and 1e999, which overflows to infinity, becomes null.
    auto rows = qs(db(), "SELECT 1 a, 2.5 b, 'x' c, NULL d, x'00ff' e, 1e999 g, 3 a");
    ASSERT_TRUE(rows.ok()) << rows.text();
    EXPECT_EQ(rows.value().dump(), R"([{"a":3,"b":2.5,"c":"x","d":null,"e":"AP8=","g":null}])");
    // A failed prepare passes on the engine's own message.
    EXPECT_EQ(qs(db(), "SELECT * FROM nowhere").text(), "no such table: nowhere");
}

// scalar_i64 needs a first row whose first column is an integer; a NULL, no row and an unbound
// parameter each give a distinct text.
TEST_F(QueryHelpers, ScalarNeedsOneIntegerRow) {
    EXPECT_EQ(scalar_i64(db(), "SELECT 7").value(), 7);
    EXPECT_EQ(scalar_i64(db(), "SELECT NULL AS v").text(), "Invalid column type Null at index: 0, name: v");
    EXPECT_EQ(scalar_i64(db(), "SELECT 1 WHERE 0").text(), "Query returned no rows");
    EXPECT_EQ(scalar_i64(db(), "SELECT ?").text(), "Wrong number of parameters passed to query. Got 0, needed 1");
}

// Typed reads do not convert: a real or text is refused as an integer, and an integer as text;
// parameter counts keep the library's wording, which reports Got 2 when three are passed.
TEST_F(QueryHelpers, TypedReadsAndParameterCountsUseTheLibraryTexts) {
    struct Case {
        std::string got;
        const char* want;
    } cases[] = {
        {scalar_i64(db(), "SELECT 2.5 AS r").text(), "Invalid column type Real at index: 0, name: r"},
        {scalar_i64(db(), "SELECT 'x' AS t").text(), "Invalid column type Text at index: 0, name: t"},
        {db().one_text("SELECT x'00' AS b").text(), "Invalid column type Blob at index: 0, name: b"},
        {db().one_text("SELECT 1 AS n").text(), "Invalid column type Integer at index: 0, name: n"},
        {db().one_f64("SELECT NULL AS z").text(), "Invalid column type Null at index: 0, name: z"},
        {qs(db(), "SELECT ?, ?", {int64_t{1}}).text(), "Wrong number of parameters passed to query. Got 1, needed 2"},
        {qs(db(), "SELECT ?", {int64_t{1}, int64_t{2}, int64_t{3}}).text(),
         "Wrong number of parameters passed to query. Got 2, needed 1"},
        {Db::open(std::string("a\0b", 3)).text(), "nul byte found in provided data at position: 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(db().one_f64("SELECT 3").value(), 3.0);
    // Blank SQL: qs gives an empty array, while scalar_i64 reports no rows.
    EXPECT_EQ(qs(db(), "  ").value(), json::array());
    EXPECT_EQ(scalar_i64(db(), "").text(), "Query returned no rows");
}

// Dates compare on the day, so '2024-01-02 09:00' counts and 2025 does not, 3 in all; member_id
// given as text "5" still filters to 2, and the expense count ignores member_id, giving 1.
TEST_F(QueryHelpers, CountRowsFiltersByDayAndMember) {
    ASSERT_TRUE(db().exec("INSERT INTO donations(donation_date, member_id, account_id, amount) VALUES"
                          "('2024-01-01', 5, 1, 10), ('2024-01-02 09:00', 5, 1, 10), ('2024-01-03', 6, 1, 10),"
                          "('2025-01-01', 5, 1, 10);"
                          "INSERT INTO expenses(expense_date, account_id, amount, description) VALUES"
                          "('2024-01-01', 1, 1, 'x');")
                    .ok());
    // The reply echoes the range beside the count.
    json all = ok("GET", "/api/donations/count", json{{"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}});
    EXPECT_EQ(all, (json{{"count", 3}, {"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}}));
    json mine = ok("GET", "/api/donations/count",
                   json{{"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}, {"member_id", "5"}});
    EXPECT_EQ(mine["count"], 2);
    json exp = ok("GET", "/api/expenses/count",
                  json{{"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}, {"member_id", 99}});
    EXPECT_EQ(exp["count"], 1);
}

}  // namespace
