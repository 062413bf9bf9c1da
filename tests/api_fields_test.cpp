// The field readers, date ranges, paging and required dates of requests.
#include <gtest/gtest.h>

#include "api/fields.h"

using namespace selvane;

namespace {

// Wraps one value under one key, the shape every reader expects.
json obj(const char* key, json v) { return json{{key, v}}; }

TEST(Readers, TextReader) {
    // Text comes back untrimmed, with its spaces intact.
    EXPECT_EQ(s(obj("k", "  a b "), "k"), "  a b ");
    EXPECT_EQ(s(obj("k", 12), "k"), "12");
    EXPECT_EQ(s(obj("k", -12), "k"), "-12");
    EXPECT_EQ(s(obj("k", 12.5), "k"), std::nullopt);
    EXPECT_EQ(s(obj("k", true), "k"), std::nullopt);
    EXPECT_EQ(s(obj("k", nullptr), "k"), std::nullopt);
    EXPECT_EQ(s(obj("k", json::array()), "k"), std::nullopt);
    // The largest unsigned 64-bit value does not fit int64_t, so s refuses it instead of printing
    // it.
    EXPECT_EQ(s(obj("k", 18446744073709551615ull), "k"), std::nullopt);
    // An array holding the key's name is not an object, so the lookup finds nothing.
    EXPECT_EQ(s(json::array({"k"}), "k"), std::nullopt);
    EXPECT_EQ(s(json::object(), "k"), std::nullopt);
    EXPECT_EQ(p_s(obj("k", ""), "k"), std::nullopt);
    // p_s drops only the empty text; white space alone is still a value.
    EXPECT_EQ(p_s(obj("k", "  "), "k"), "  ");
}

// Integer text is strict: a sign and leading zeros are allowed, but surrounding spaces, a point,
// an exponent or a value past int64_t gives absent. A JSON float gives absent too, even when it is
// whole (42.0).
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
    // Each failure prints the JSON text of its input.
    for (const Case& c : cases) EXPECT_EQ(i(obj("k", c.v), "k"), c.want) << c.v.dump();
}

// Amounts accept digit groups and a missing digit on either side of the point, but refuse a unit
// or currency sign, spaces, hex and special values; 1e400 overflows to infinity and is refused.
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
    // -0.0 compares equal to 0.0, so this only checks that a negative zero is accepted.
    EXPECT_EQ(f(obj("k", -0.0), "k"), 0.0);
}

// Dates accept surrounding Unicode white space, single-digit parts and a time tail, and signed
// years keep their sign. "2024-03-05x" passes because only ten bytes are kept, while the shorter
// "2024-3-5x" keeps its x and fails.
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

TEST(Ranges, DateRangeSwapsAndDefaults) {
    // With both dates valid, the defaults are ignored and the reversed bounds come back swapped.
    auto [a, b] = date_range(json{{"start_date", "2024-12-31"}, {"end_date", "2024-01-01"}}, "x", "y");
    EXPECT_EQ(a, "2024-01-01");
    EXPECT_EQ(b, "2024-12-31");
    // An invalid start falls back to its default, while the valid end is kept.
    auto [c, d] = date_range(json{{"start_date", "garbage"}, {"end_date", "2099-01-01"}}, "2000-01-01", "z");
    EXPECT_EQ(c, "2000-01-01");
    EXPECT_EQ(d, "2099-01-01");
}

// Limits are clamped to 1..5000, numeric text counts, unreadable text means no limit, and a
// negative offset becomes 0. Null params give no limit and offset 0.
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

// The first key decides whenever it is present: an empty or null donation_date is an error even
// next to a valid date.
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
        // Compares either the returned date or the error text with want, depending on whether the
        // call succeeded.
        EXPECT_EQ(r.ok() ? r.value() : r.text(), c.want);
    }
}

}  // namespace
