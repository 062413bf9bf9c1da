// The request channel: argument checks, path normalisation, matching, ids,
// the reply envelope and the lock.
#include <thread>

#include "store/dates.h"
#include "store/errors.h"
#include "store/unicode_upper.h"
#include "support/app_support.h"

using namespace selvane;
using selvane::testing::AppFixture;
using selvane::testing::kPinnedDays;
using selvane::testing::PinnedDay;

namespace {

// Adds nothing to AppFixture; it groups the routing tests.
class RouterTest : public AppFixture {};

// Before matching, the method is upper-cased, the query text is dropped, trailing slashes are
// trimmed and an empty path becomes "/". The path's case, an inner double slash and percent
// escapes stay as sent, so those routes do not match.
TEST_F(RouterTest, NormalisesMethodAndPathBeforeMatching) {
    struct Case {
        const char* method;
        const char* path;
        const char* expect;  // error text, or "" for success
    } cases[] = {
        {"get", "/api/donations/count/", ""},
        {"GET", "/api/donations/count?x=1", ""},
        {"GeT", "/api/donations/count///", ""},
        {"GET", "", "Unsupported API route: GET /"},
        {"GET", "/", "Unsupported API route: GET /"},
        {"GET", "/API/donations/count", "Unsupported API route: GET /API/donations/count"},
        {"PATCH", "/api/donations/count", "Unsupported API route: PATCH /api/donations/count"},
        {"GET", "/api//donations/count", "Unsupported API route: GET /api//donations/count"},
        {"GET", "/api/donations/count%20", "Unsupported API route: GET /api/donations/count%20"},
    };
    for (const Case& c : cases) {
        auto r = call(c.method, c.path);
        // An empty expected text marks a case that must succeed.
        if (*c.expect == 0) EXPECT_TRUE(r.ok()) << c.method << " " << c.path << ": " << (r.ok() ? "" : r.text());
        else {
            ASSERT_FALSE(r.ok()) << c.method << " " << c.path;
            EXPECT_EQ(r.text(), c.expect);
        }
    }
}

// to_upper_full uses full Unicode mapping, where one letter can become several ("ß" to "SS", "ﬁ"
// to "FI", "ΐ" to three code points); bytes that are not valid UTF-8, such as 0xff and a lone
// 0xc3, pass through unchanged while the ASCII between them is still upper-cased.
TEST(MethodCase, FullUnicodeUpperCasing) {
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"get", "GET"},
        {"Delete", "DELETE"},
        {"ß", "SS"},
        {"straße", "STRASSE"},
        {"é", "É"},
        {"ǆ", "Ǆ"},
        {"ﬁ", "FI"},
        {"ΐ", "\u0399\u0308\u0301"},
        {"ſ", "S"},
        {"ｇｅｔ", "ＧＥＴ"},
        {"만나", "만나"},
        {"\xff"
         "a\xc3",
         "\xff"
         "A\xc3"},
    };
    for (const Case& c : cases) EXPECT_EQ(to_upper_full(c.in), c.want) << c.in;
}

// The error text shows the method after upper-casing, so it reports what was matched rather than
// what was sent.
TEST_F(RouterTest, NonAsciiMethodsAreUpperCasedInFull) {
    EXPECT_EQ(err("ß", "/api/members"), "Unsupported API route: SS /api/members");
    EXPECT_EQ(err("gét", "/api/members/"), "Unsupported API route: GÉT /api/members");
    // The long s and the st ligature upper-case to plain letters, so this is POST.
    EXPECT_EQ(err("poﬅ", "/api/accounts", nullptr, json::object()),
              err("POST", "/api/accounts", nullptr, json::object()));
}

// A bad id's parse error becomes the reply's error unchanged: a word gives "invalid digit", an
// empty segment "empty string", and overflow a message saying in which direction.
TEST_F(RouterTest, MatchKindsAndIdTexts) {
    ok("POST", "/api/members", nullptr, json{{"name", "A"}});
    struct Case {
        const char* method;
        const char* path;
        const char* expect;  // error text, or the reply's message
    } cases[] = {
        {"PUT", "/api/members/7/photo", "invalid digit found in string"},
        {"GET", "/api/members/photo", "invalid digit found in string"},
        {"GET", "/api/members//photo", "cannot parse integer from empty string"},
        {"DELETE", "/api/members/99999999999999999999", "number too large to fit in target type"},
        {"DELETE", "/api/members/-99999999999999999999", "number too small to fit in target type"},
        {"DELETE", "/api/members/ 1", "invalid digit found in string"},
        {"GET", "/api/members/", nullptr},
        {"DELETE", "/api/members", "Unsupported API route: DELETE /api/members"},
        {"GET", "/api/donations/by-member", "Unsupported API route: GET /api/donations/by-member"},
        // The photo route is tested first, also when the id repeats the suffix.
        {"DELETE", "/api/members/+1/photo", "Photo deleted"},
        {"DELETE", "/api/members/1/photo/photo", "Photo deleted"},
        {"DELETE", "/api/members/x/1", "Member deleted"},
        {"DELETE", "/api/members/+1", "Member deleted"},
    };
    for (const Case& c : cases) {
        auto r = call(c.method, c.path);
        // A success is reduced to its "message" field, or "" when there is none; a nullptr
        // expectation therefore means success without a message, as for listing members.
        std::string got = r.ok() ? (r.value().is_object() ? r.value().value("message", "") : "") : r.text();
        EXPECT_EQ(got, c.expect ? c.expect : "") << c.method << " " << c.path;
    }
}

// Start-up stops when a route of the table has no handler; so every route,
// sent with nothing, reaches one.
TEST_F(RouterTest, EveryRouteOfTheTableIsServed) {
    // The workbook route saves into the Downloads folder: keep it in the root.
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_DOWNLOAD_DIR", (root_ / "Downloads").c_str(), 1);
    // route_keys gives "METHOD path" strings; each is split at its first space and {id} becomes 1.
    // A handler may refuse the empty request, but never as an unsupported route.
    for (const std::string& key : route_keys()) {
        const size_t space = key.find(' ');
        std::string path = key.substr(space + 1);
        if (size_t at = path.find("{id}"); at != std::string::npos) path.replace(at, 4, "1");
        auto r = call(key.substr(0, space), path);
        if (!r.ok()) EXPECT_NE(r.text().rfind("Unsupported API route", 0), 0u) << key << ": " << r.text();
    }
}

// With the clock at 2024-02-29, the start_date in the path's query is ignored and falls back to
// 2024-01-01, while end_date from params is kept.
TEST_F(RouterTest, QueryTextInPathNeverReachesParams) {
    ClockPin pin{"2024-02-29 12:00:00"};
    json d = ok("GET", "/api/donations/count?start_date=2001-01-01", json{{"end_date", "2099-12-31"}});
    EXPECT_EQ(d["end_date"], "2099-12-31");
    EXPECT_EQ(d["start_date"], "2024-01-01");
}

// Donation and expense counts default to the first day of the pinned year, the cashbook count to
// the first of the pinned month, and all end today; for 2024-02-29 that gives 2024-01-01,
// 2024-02-01 and 2024-02-29.
TEST_F(RouterTest, DefaultPeriodsFollowTheClock) {
    for (const PinnedDay& day : kPinnedDays) {
        SCOPED_TRACE(day.now);
        ClockPin pin{day.now};
        const std::string year_start = std::to_string(day.year) + "-01-01";
        // Ten characters of "YYYY-MM-01" plus the terminating zero.
        char month_start[11];
        snprintf(month_start, sizeof month_start, "%04d-%02d-01", day.year, day.month);
        for (const char* path : {"/api/donations/count", "/api/expenses/count", "/api/cashbook/count"}) {
            const bool cash = std::string(path) == "/api/cashbook/count";
            EXPECT_EQ(ok("GET", path),
                      json({{"count", 0}, {"start_date", cash ? month_start : year_start}, {"end_date", day.today}}))
                << path;
        }
    }
}

// parse_i64 accepts one optional sign and leading zeros, rejects any space or a lone sign, and
// gives the empty text its own message; one past INT64_MAX is "too large", one below INT64_MIN is
// "too small".
TEST(RouteIds, ParseLikeSigned64BitIntegers) {
    struct Case {
        const char* text;
        const char* error;  // nullptr when valid
        int64_t value;
    } cases[] = {
        {"12", nullptr, 12},
        {"+12", nullptr, 12},
        {"-7", nullptr, -7},
        {"007", nullptr, 7},
        {"9223372036854775807", nullptr, INT64_MAX},
        {"-9223372036854775808", nullptr, INT64_MIN},
        {"", "cannot parse integer from empty string", 0},
        {"+", "invalid digit found in string", 0},
        {"-", "invalid digit found in string", 0},
        {"photo", "invalid digit found in string", 0},
        {" 1", "invalid digit found in string", 0},
        {"1 ", "invalid digit found in string", 0},
        {"+-1", "invalid digit found in string", 0},
        {"99999999999999999999", "number too large to fit in target type", 0},
        {"9223372036854775808", "number too large to fit in target type", 0},
        {"-99999999999999999999", "number too small to fit in target type", 0},
        {"-9223372036854775809", "number too small to fit in target type", 0},
    };
    for (const Case& c : cases) {
        auto r = parse_i64(c.text);
        if (c.error) {
            ASSERT_FALSE(r.ok()) << c.text;
            EXPECT_EQ(r.text(), c.error) << c.text;
        } else {
            ASSERT_TRUE(r.ok()) << c.text;
            EXPECT_EQ(r.value(), c.value);
        }
    }
}

// Arguments are checked against each command's expected shape before any handler runs; the message
// names the argument and the command, then the first mismatch found, such as a null "files" or a
// file entry without content_base64.
TEST_F(RouterTest, CommandArgumentsAreCheckedBeforeAnyHandler) {
    struct Case {
        json args;
        const char* expect;
    } cases[] = {
        {json::object(),
         "invalid args `request` for command `api_request`: command api_request missing required key request"},
        {json{{"request", "x"}},
         "invalid args `request` for command `api_request`: invalid type: string \"x\", expected struct ApiRequest"},
        {json{{"request", {{"path", "/api/members"}}}},
         "invalid args `request` for command `api_request`: missing field `method`"},
        {json{{"request", {{"method", "GET"}}}},
         "invalid args `request` for command `api_request`: missing field `path`"},
        {json{{"request", {{"method", 5}, {"path", "/"}}}},
         "invalid args `request` for command `api_request`: invalid type: integer `5`, expected a string"},
        {json{{"request", {{"method", "GET"}, {"path", "/"}, {"files", nullptr}}}},
         "invalid args `request` for command `api_request`: invalid type: null, expected a sequence"},
        {json{{"request", {{"method", "GET"}, {"path", "/"}, {"files", {{{"filename", "a"}}}}}}},
         "invalid args `request` for command `api_request`: missing field `content_base64`"},
        {json{{"path", 1}},
         "invalid args `path` for command `open_folder`: invalid type: integer `1`, expected a string"},
    };
    for (const Case& c : cases) {
        // Only the open_folder case has a "path" key, which picks the command.
        const char* name = c.args.contains("path") ? "open_folder" : "api_request";
        auto r = command(name, c.args);
        ASSERT_FALSE(r.ok()) << c.args.dump();
        EXPECT_EQ(r.text(), c.expect);
    }
    // Command names match case-sensitively, so the upper-cased name is unknown.
    EXPECT_EQ(command("no_such_command", json::object()).text(), "command no_such_command not found");
    EXPECT_EQ(command("API_REQUEST", json::object()).text(), "command API_REQUEST not found");
}

// nested puts depth pairs of brackets into params; 100 levels are accepted, while 200000 are
// refused with a recursion-limit error and the test process keeps running.
TEST_F(RouterTest, DeeplyNestedRequestsAreRefusedWithoutCrashing) {
    auto nested = [](size_t depth) {
        std::string p = "{\"request\":{\"method\":\"GET\",\"path\":\"/api/donations/count\",\"params\":";
        return json::parse(p + std::string(depth, '[') + std::string(depth, ']') + "}}");
    };
    EXPECT_TRUE(command("api_request", nested(100)).ok());
    EXPECT_EQ(command("api_request", nested(200000)).text(),
              "invalid args `request` for command `api_request`: recursion limit exceeded");
}

// Unknown keys at both levels are ignored and params may be an array, since this count route reads
// no params here.
TEST_F(RouterTest, ExtraKeysAreIgnoredAndParamsMayBeAnyValue) {
    auto r = command("api_request", json{{"request",
                                          {{"method", "GET"},
                                           {"path", "/api/donations/count"},
                                           {"params", {1, 2}},
                                           {"body", "text"},
                                           {"extra", true}}},
                                         {"other", 1}});
    ASSERT_TRUE(r.ok()) << r.text();
}

// A JSON reply holds only "data", with keys sorted: count, then end_date, then start_date; it
// carries no binary_base64.
TEST_F(RouterTest, JsonReplyHasOnlyDataWithSortedKeys) {
    auto r = command("api_request", json{{"request", {{"method", "GET"}, {"path", "/api/donations/count"}}}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().rfind("{\"data\":{\"count\":0,\"end_date\":", 0), 0u) << r.value();
    EXPECT_EQ(r.value().find("binary_base64"), std::string::npos);
}

// A binary reply is written in the fixed order data (null), binary_base64, content_type; the bytes
// 00 ff encode to "AP8=".
TEST(ReplyEnvelope, BinaryRepliesCarryDataThenBytesThenType) {
    Reply r = bin(std::string("\x00\xff", 2), "image/*");
    EXPECT_EQ(reply_envelope(r), R"({"data":null,"binary_base64":"AP8=","content_type":"image/*"})");
}

// Eight threads each send 50 requests through api_request, and all 400 must succeed while sharing
// one app.
TEST_F(RouterTest, ConcurrentRequestsAreServedOneAtATime) {
    std::vector<std::thread> threads;
    std::atomic<int> served{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int k = 0; k < 50; ++k) {
                ApiRequest req{"GET", "/api/cashbook/count", nullptr, nullptr, {}};
                if (api_request(*app_, req).ok()) ++served;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(served.load(), 400);
}

// Once poisoned is set, every request fails with the same text, even an unknown method and path,
// so the lock is checked before routing.
TEST_F(RouterTest, PoisonedLockRefusesEveryLaterRequest) {
    app_->poisoned = true;
    EXPECT_EQ(err("GET", "/api/donations/count"), "database lock poisoned");
    EXPECT_EQ(err("PATCH", "/nowhere"), "database lock poisoned");
}

}  // namespace
