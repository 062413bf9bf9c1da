// The field readers, dates, ranges, paging and query helpers.
#include <fstream>

#include "api/fields.h"
#include "store/dates.h"
#include "store/os_files.h"
#include "store/queries.h"
#include "test_support.h"

using namespace selvane;

namespace {

// Wraps one value under one key, so each case below is a one-field object that the readers look up
// by "k".
json obj(const char* key, json v) { return json{{key, v}}; }

// Strings come back as they are, spaces kept, and integral numbers as their decimal text; a
// fraction, bool, null, array, a number above the signed 64-bit range, a container that is not an
// object, or a missing key all read as nullopt.
TEST(Readers, TextReader) {
    EXPECT_EQ(s(obj("k", "  a b "), "k"), "  a b ");
    EXPECT_EQ(s(obj("k", 12), "k"), "12");
    EXPECT_EQ(s(obj("k", -12), "k"), "-12");
    EXPECT_EQ(s(obj("k", 12.5), "k"), std::nullopt);
    EXPECT_EQ(s(obj("k", true), "k"), std::nullopt);
    EXPECT_EQ(s(obj("k", nullptr), "k"), std::nullopt);
    EXPECT_EQ(s(obj("k", json::array()), "k"), std::nullopt);
    EXPECT_EQ(s(obj("k", 18446744073709551615ull), "k"), std::nullopt);
    EXPECT_EQ(s(json::array({"k"}), "k"), std::nullopt);
    EXPECT_EQ(s(json::object(), "k"), std::nullopt);
    // p_s treats an empty string as absent but keeps a string of spaces, so its emptiness check
    // does not trim.
    EXPECT_EQ(p_s(obj("k", ""), "k"), std::nullopt);
    EXPECT_EQ(p_s(obj("k", "  "), "k"), "  ");
}

// Only a JSON integer, or a string of an optional sign and digits, is read. Surrounding spaces, a
// point, an exponent, an empty or sign-only string and a value past the range are refused, and
// JSON 42.0 counts as a float. The last case sets the upper edge: 9223372036854775807 is exactly
// INT64_MAX and still reads.
TEST(Readers, IntegerReader) {
    struct Case {
        json v;
        std::optional<int64_t> want;
    } cases[] = {
        {42, 42},
        {"42", 42},
        {"+42", 42},
        {"-0042", -42},
        {" 42", {}},
        {"42 ", {}},
        {"4.2", {}},
        {json::parse("42.0"), {}},
        {"", {}},
        {"+", {}},
        {"1e3", {}},
        {json::parse("1e3"), {}},
        {"99999999999999999999", {}},
        {nullptr, {}},
        {true, {}},
        {json::array(), {}},
        {json::object(), {}},
        {"9223372036854775807", INT64_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(i(obj("k", c.v), "k"), c.want) << c.v.dump();
}

// Thousands commas are ignored, so "1,234,567" reads as 1234567, yet a string of commas alone
// fails. Forms such as ".5", "5." and "-1e3" parse; surrounding spaces, currency marks, inf, NaN,
// hexadecimal and a value that overflows a double (1e400) are refused.
TEST(Readers, AmountReader) {
    struct Case {
        json v;
        std::optional<double> want;
    } cases[] = {
        {"1,234,567", 1234567.0},
        {"1,234.5", 1234.5},
        {3, 3.0},
        {2.5, 2.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"-1e3", -1000.0},
        {"+7", 7.0},
        {",,,", {}},
        {"", {}},
        {" 5", {}},
        {"5 ", {}},
        {"5원", {}},
        {"₩5", {}},
        {"inf", {}},
        {"NaN", {}},
        {"1e400", {}},
        {"1e", {}},
        {".", {}},
        {"0x10", {}},
        {nullptr, {}},
        {true, {}},
        {json::array(), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(f(obj("k", c.v), "k"), c.want) << c.v.dump();
    // EXPECT_EQ compares doubles with ==, which holds for -0.0 and 0.0, so this case does not show
    // whether the sign is kept.
    EXPECT_EQ(f(obj("k", -0.0), "k"), 0.0);
}

// Outer white space is trimmed by the Unicode table, so U+3000 and U+00A0 count. Month and day are
// padded to two digits and the year to four; a sign stays only on negative years or years past
// four digits. Spaces may follow a dash but not come before one. Text after the day is allowed
// only once the day has two digits: "2024-03-05x" reads but "2024-3-5x" does not. The day must
// exist in that month, so 2023-02-29 fails.
TEST(Readers, DateReader) {
    struct Case {
        json v;
        std::optional<std::string> want;
    } cases[] = {
        {"2024-03-05", "2024-03-05"},
        {"  2024-03-05 \t", "2024-03-05"},
        {"2024-3-5", "2024-03-05"},
        {"2024-03-05T10:20:00", "2024-03-05"},
        {"2024-03-05 10:20", "2024-03-05"},
        {"24-3-5", "0024-03-05"},
        {"2024- 3- 5", "2024-03-05"},
        {"2024-02-29", "2024-02-29"},
        {"\u30002024-01-02\u3000", "2024-01-02"},
        {"2024-\u00a03-\u30005", "2024-03-05"},
        {"+2024-1-2", "2024-01-02"},
        {"-1-1-1", "-0001-01-01"},
        {"+10000-1-1", "+10000-01-01"},
        {"0-1-1", "0000-01-01"},
        {"2024-03-05x", "2024-03-05"},
        {"2024-3-5x", {}},
        {"+ 2024-1-2", {}},
        {"2024 -03-05", {}},
        {"2023-02-29", {}},
        {"2024-02-30", {}},
        {"2024-13-01", {}},
        {"2024/03/05", {}},
        {"20240305", {}},
        {45292, {}},
        {"", {}},
        {"2024-03-0x", {}},
        {"2024-03", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(p_date(obj("k", c.v), "k"), c.want) << c.v.dump();
}

// A start that falls after the end is swapped with it. An unreadable start falls back to the given
// default ("2000-01-01" here), while the readable end is kept.
TEST(Ranges, DateRangeSwapsAndDefaults) {
    auto [a, b] = date_range(json{{"start_date", "2024-12-31"}, {"end_date", "2024-01-01"}}, "x", "y");
    EXPECT_EQ(a, "2024-01-01");
    EXPECT_EQ(b, "2024-12-31");
    auto [c, d] = date_range(json{{"start_date", "garbage"}, {"end_date", "2099-01-01"}}, "2000-01-01", "z");
    EXPECT_EQ(c, "2000-01-01");
    EXPECT_EQ(d, "2099-01-01");
}

// A readable limit is clamped to 1..5000 (0 and -3 give 1, 100000 gives 5000) and a negative
// offset is raised to 0. An unreadable limit, or null params, gives no limit at all rather than a
// default. Number strings such as "50" are read as integers.
TEST(Ranges, ListLimitClamps) {
    struct Case {
        json params;
        std::optional<int64_t> limit;
        int64_t offset;
    } cases[] = {
        {json{{"limit", 0}}, 1, 0},
        {json{{"limit", -3}}, 1, 0},
        {json{{"limit", 100000}}, 5000, 0},
        {json{{"limit", "abc"}}, {}, 0},
        {json{{"limit", "50"}, {"offset", "100"}}, 50, 100},
        {json{{"limit", 10}, {"offset", -5}}, 10, 0},
        {nullptr, {}, 0},
    };
    for (const Case& c : cases) {
        auto [limit, offset] = list_limit(c.params);
        EXPECT_EQ(limit, c.limit) << c.params.dump();
        EXPECT_EQ(offset, c.offset) << c.params.dump();
    }
}

// The first key wins, and the fallback is used only when the first is absent. An empty or null
// donation_date is an error that names donation_date even though date holds a good day, and a bad
// fallback names the fallback key.
TEST(Ranges, RequiredDate) {
    struct Case {
        json body;
        const char* want;
        bool ok;
    } cases[] = {
        {json{{"date", "2024-05-01"}}, "2024-05-01", true},
        {json{{"donation_date", "2024-05-02"}, {"date", "2024-05-01"}}, "2024-05-02", true},
        {json{{"donation_date", ""}, {"date", "2024-05-01"}}, "donation_date must be YYYY-MM-DD", false},
        {json{{"donation_date", nullptr}}, "donation_date must be YYYY-MM-DD", false},
        {json{{"date", "nope"}}, "date must be YYYY-MM-DD", false},
        {json::object(), "donation_date required", false},
        {nullptr, "donation_date required", false},
    };
    for (const Case& c : cases) {
        auto r = required_date(c.body, "donation_date", "date");
        ASSERT_EQ(r.ok(), c.ok) << c.body.dump();
        // One expected string serves as the value on success and as the error text on failure.
        EXPECT_EQ(r.ok() ? r.value() : r.text(), c.want);
    }
}

TEST(Dates, LastDayOfMonth) {
    EXPECT_EQ(last_day(2024, 2), 29);
    EXPECT_EQ(last_day(2023, 2), 28);
    EXPECT_EQ(last_day(1900, 2), 28);
    EXPECT_EQ(last_day(2000, 2), 29);
    EXPECT_EQ(last_day(2024, 4), 30);
    EXPECT_EQ(last_day(2024, 12), 31);
    EXPECT_EQ(last_day(2024, 0), 0);
    EXPECT_EQ(last_day(2024, 13), 0);
}

class QueryHelpers : public selvane::testing::AppFixture {};

// Each row becomes an object keyed by column name. A repeated name keeps the last value (a is 3),
// a blob becomes base64 text, and a real that overflowed to infinity (1e999) comes out as null. An
// SQL error passes through as the database library's text.
TEST_F(QueryHelpers, QsMapsEveryStorageClass) {
    auto rows = qs(db(), "SELECT 1 a, 2.5 b, 'x' c, NULL d, x'00ff' e, 1e999 g, 3 a");
    ASSERT_TRUE(rows.ok()) << rows.text();
    EXPECT_EQ(rows.value().dump(), R"([{"a":3,"b":2.5,"c":"x","d":null,"e":"AP8=","g":null}])");
    EXPECT_EQ(qs(db(), "SELECT * FROM nowhere").text(), "no such table: nowhere");
}

// Column 0 of a first row must hold an integer; a null, no row, or an unbound parameter fail with
// the library's own messages, pinned word for word.
TEST_F(QueryHelpers, ScalarNeedsOneIntegerRow) {
    EXPECT_EQ(scalar_i64(db(), "SELECT 7").value(), 7);
    EXPECT_EQ(scalar_i64(db(), "SELECT NULL AS v").text(), "Invalid column type Null at index: 0, name: v");
    EXPECT_EQ(scalar_i64(db(), "SELECT 1 WHERE 0").text(), "Query returned no rows");
    EXPECT_EQ(scalar_i64(db(), "SELECT ?").text(), "Wrong number of parameters passed to query. Got 0, needed 1");
}

// Typed reads do not convert between storage classes: real, text and blob are refused as integers
// and an integer is refused as text, yet one_f64 takes an integer (3 gives 3.0). A blank query
// yields an empty array from qs but "no rows" from scalar_i64.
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
    EXPECT_EQ(qs(db(), "  ").value(), json::array());
    EXPECT_EQ(scalar_i64(db(), "").text(), "Query returned no rows");
}

// The range is matched on the day part, so the row dated '2024-01-02 09:00' counts and the 2025
// row does not. A member_id given as the string "5" narrows the donations to 2, while the expense
// count is still 1 with member_id 99.
TEST_F(QueryHelpers, CountRowsFiltersByDayAndMember) {
    ASSERT_TRUE(db().exec("INSERT INTO donations(donation_date, member_id, account_id, amount) VALUES"
                          "('2024-01-01', 5, 1, 10), ('2024-01-02 09:00', 5, 1, 10), ('2024-01-03', 6, 1, 10),"
                          "('2025-01-01', 5, 1, 10);"
                          "INSERT INTO expenses(expense_date, account_id, amount, description) VALUES"
                          "('2024-01-01', 1, 1, 'x');")
                    .ok());
    json all = ok("GET", "/api/donations/count", json{{"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}});
    EXPECT_EQ(all, (json{{"count", 3}, {"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}}));
    json mine = ok("GET", "/api/donations/count",
                   json{{"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}, {"member_id", "5"}});
    EXPECT_EQ(mine["count"], 2);
    json exp = ok("GET", "/api/expenses/count",
                  json{{"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}, {"member_id", 99}});
    EXPECT_EQ(exp["count"], 1);
}

// backup_dir makes the backups folder under the root, creating missing parents, and succeeds again
// when it already exists. A root that is a file, a path beneath a file, or a file named backups in
// the way fail with the OS error text.
TEST(Folders, BackupDirIsCreatedOrReusedAndOtherEntriesFail) {
    namespace fs = std::filesystem;
    fs::path dir = selvane::testing::make_temp_dir("backupdir");
    auto made = backup_dir(dir / "a" / "b");
    ASSERT_TRUE(made.ok()) << made.text();
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "backups"));
    EXPECT_TRUE(backup_dir(dir / "a" / "b").ok());

    std::ofstream(dir / "file") << "x";
    struct Case {
        fs::path root;
        const char* error;
    } cases[] = {
        {dir / "file", "Not a directory (os error 20)"},
        {dir / "file" / "deeper", "Not a directory (os error 20)"},
    };
    for (const Case& c : cases) EXPECT_EQ(backup_dir(c.root).text(), c.error) << c.root;
    fs::create_directories(dir / "r");
    std::ofstream(dir / "r" / "backups") << "a file in the way";
    EXPECT_EQ(backup_dir(dir / "r").text(), "File exists (os error 17)");
    // Removes the temporary tree so the run leaves nothing behind.
    fs::remove_all(dir);
}

}  // namespace
