// Bad input on every route: fields and whole params or bodies of the wrong
// shape, ids at the 64-bit limits, impossible dates, amounts that are not
// finite, invalid UTF-8 inside texts. Each request must come back with an
// error text or a reply (the documented default), never poison the request
// lock, and leave the books as they were when it was refused. A route that is
// not bound in this build answers "Unsupported API route"; its specific
// expectations are then skipped, and they apply as soon as the route exists.
#include <cmath>
#include <set>

#include "api/fields.h"
#include "support/robustness_support.h"
#include "store/dates.h"
#include "store/queries.h"
#include "support/app_support.h"

namespace selvane {
namespace {

using testing::AppFixture;

// What a field of a route means, and so which bad values must be refused.
enum class Kind {
    // A refused_kind: when the field is missing or of the wrong shape, the route fails.
    Text,     // free text: anything goes, the request may succeed
    Date,     // a required date
    Amount,   // a required amount greater than 0
    Account,  // a required account id
    Entries,  // the lines of a manual journal entry
    Integer,  // a required integer that need not name anything
    // Not refused: a wrong id may be stored, and only the donations_without_member count may grow.
    Member,   // an optional member id, stored without a check that the member exists
    Loose,    // read with a default (ranges, limits, years, flags): anything goes
};

// A key of a route's params or body, paired with how strictly its value must be checked.
struct Field {
    const char* key;
    Kind kind;
};

// How a route may touch the books when it succeeds.
enum class Effect {
    Reads,   // never changes the tables
    Writes,  // may write when the input is acceptable
    Resets,  // ignores its input and changes the books anyway (reset, test data)
};

// One route with a request it accepts. The field tests replace one key of this request at a time.
struct RouteCase {
    const char* method;
    const char* path;  // "{id}" is replaced by an id
    int64_t id;        // a valid id for the template
    json params;
    json body;
    json files;
    std::vector<Field> fields;  // keys of params (GET) or body (others)
    Effect effect;
};

// Test names and failure messages show the route, not the bytes of the case.
void PrintTo(const RouteCase& rc, std::ostream* out) { *out << rc.method << ' ' << rc.path; }

// Base64 content sent as an upload by the photo and seal routes.
const char kPng[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

// Builds the files array in the shape call() takes: one upload with a filename and base64 content.
json png_files(const char* name) { return json::array({{{"filename", name}, {"content_base64", kPng}}}); }

// A valid date range shared by the list, count and report routes.
json range() { return {{"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}}; }

// The ids in the templates point at records that exist: the seeded accounts, or the donation,
// expense, journal entry and budget that SetUp posts.
std::vector<RouteCase> route_cases() {
    using robust::kExpenseLeaf;
    using robust::kIncomeLeaf;
    json don = {{"donation_date", "2024-03-03"}, {"member_id", 1},  {"donor_name", "홍길동"},
                {"account_id", kIncomeLeaf},     {"amount", 50000}, {"payment_method", "cash"},
                {"worship_service", "주일"},     {"memo", "m"}};
    json exp = {
        {"expense_date", "2024-03-05"}, {"account_id", kExpenseLeaf}, {"amount", "300,000"}, {"vendor_name", "교육부"},
        {"description", "간식비"},      {"payment_method", "card"},   {"memo", "m"}};
    json journal = {{"entry_date", "2024-04-01"},
                    {"description", "대체"},
                    {"entries", json::array({{{"account_id", kIncomeLeaf}, {"debit_amount", 1000}},
                                             {{"account_id", kExpenseLeaf}, {"credit_amount", "1,000"}}})}};
    // The donation's member_id is Member rather than Integer, so a wrong id may be stored and only
    // the member-less count may grow.
    std::vector<Field> don_fields = {{"donation_date", Kind::Date},   {"member_id", Kind::Member},
                                     {"donor_name", Kind::Text},      {"account_id", Kind::Account},
                                     {"amount", Kind::Amount},        {"payment_method", Kind::Text},
                                     {"worship_service", Kind::Text}, {"memo", Kind::Text}};
    std::vector<Field> exp_fields = {{"expense_date", Kind::Date}, {"account_id", Kind::Account},
                                     {"amount", Kind::Amount},     {"vendor_name", Kind::Text},
                                     {"description", Kind::Text},  {"payment_method", Kind::Text},
                                     {"memo", Kind::Text}};
    // All range keys are Loose because the readers fall back to defaults, so no bad value must
    // fail there.
    std::vector<Field> range_fields = {{"start_date", Kind::Loose},
                                       {"end_date", Kind::Loose},
                                       {"limit", Kind::Loose},
                                       {"offset", Kind::Loose},
                                       {"member_id", Kind::Loose}};
    std::vector<Field> year = {{"year", Kind::Loose}};
    json year_param = {{"year", 2024}};
    // Effect decides what probe checks on success. Reads must leave the table dump identical,
    // Writes must keep the books sound, and Resets are left out of the shape tests. The backup
    // save route is listed as Reads, so it must not touch the tables.
    return {
        {"GET",
         "/api/members",
         0,
         {{"include_inactive", true}},
         nullptr,
         nullptr,
         {{"include_inactive", Kind::Loose}},
         Effect::Reads},
        {"POST",
         "/api/members",
         0,
         nullptr,
         {{"name", "박민수"}, {"phone", "010"}, {"birth_date", "1970-05-05"}, {"family_head_id", 1}},
         nullptr,
         {{"name", Kind::Text}, {"phone", Kind::Text}, {"birth_date", Kind::Text}, {"family_head_id", Kind::Loose}},
         Effect::Writes},
        {"PUT",
         "/api/members/{id}",
         1,
         nullptr,
         {{"name", "김철수"}, {"family_head_id", 2}},
         nullptr,
         {{"name", Kind::Text}, {"family_head_id", Kind::Loose}},
         Effect::Writes},
        {"DELETE", "/api/members/{id}/photo", 1, nullptr, nullptr, nullptr, {}, Effect::Writes},
        {"DELETE", "/api/members/{id}", 2, nullptr, nullptr, nullptr, {}, Effect::Writes},
        {"GET", "/api/members/{id}/photo", 1, nullptr, nullptr, nullptr, {}, Effect::Reads},
        {"POST", "/api/members/{id}/photo", 1, nullptr, nullptr, png_files("a.png"), {}, Effect::Writes},
        {"GET",
         "/api/accounts",
         0,
         {{"account_type", "income"}},
         nullptr,
         nullptr,
         {{"account_type", Kind::Loose}},
         Effect::Reads},
        {"GET",
         "/api/accounts/next-code",
         0,
         {{"account_type", "expense"}, {"level", 3}, {"parent_id", 6}},
         nullptr,
         nullptr,
         {{"account_type", Kind::Loose}, {"level", Kind::Loose}, {"parent_id", Kind::Loose}},
         Effect::Reads},
        {"POST",
         "/api/accounts",
         0,
         nullptr,
         {{"account_type", "income"}, {"level", 3}, {"parent_id", 2}, {"account_name", "선교헌금"}},
         nullptr,
         {{"account_type", Kind::Text},
          {"level", Kind::Loose},
          {"parent_id", Kind::Loose},
          {"account_name", Kind::Text},
          {"account_code", Kind::Text},
          {"sort_order", Kind::Loose}},
         Effect::Writes},
        {"PUT",
         "/api/accounts/{id}",
         4,
         nullptr,
         {{"account_code", "010102"}, {"account_name", "감사"}},
         nullptr,
         {{"account_code", Kind::Text}, {"account_name", Kind::Text}, {"sort_order", Kind::Loose}},
         Effect::Writes},
        {"DELETE", "/api/accounts/{id}", 8, nullptr, nullptr, nullptr, {}, Effect::Writes},
        {"GET", "/api/donations", 0, range(), nullptr, nullptr, range_fields, Effect::Reads},
        {"GET", "/api/donations/count", 0, range(), nullptr, nullptr, range_fields, Effect::Reads},
        {"GET", "/api/donations/items", 0, nullptr, nullptr, nullptr, {}, Effect::Reads},
        {"GET", "/api/donations/by-member/{id}", 1, range(), nullptr, nullptr, range_fields, Effect::Reads},
        {"GET", "/api/donations/member-summary", 0, range(), nullptr, nullptr, range_fields, Effect::Reads},
        {"POST", "/api/donations", 0, nullptr, don, nullptr, don_fields, Effect::Writes},
        {"PUT", "/api/donations/{id}", 1, nullptr, don, nullptr, don_fields, Effect::Writes},
        {"DELETE", "/api/donations/{id}", 1, nullptr, nullptr, nullptr, {}, Effect::Writes},
        {"GET", "/api/expenses", 0, range(), nullptr, nullptr, range_fields, Effect::Reads},
        {"GET", "/api/expenses/count", 0, range(), nullptr, nullptr, range_fields, Effect::Reads},
        {"GET", "/api/expenses/items", 0, nullptr, nullptr, nullptr, {}, Effect::Reads},
        {"POST", "/api/expenses", 0, nullptr, exp, nullptr, exp_fields, Effect::Writes},
        {"PUT", "/api/expenses/{id}", 1, nullptr, exp, nullptr, exp_fields, Effect::Writes},
        {"DELETE", "/api/expenses/{id}", 1, nullptr, nullptr, nullptr, {}, Effect::Writes},
        {"GET", "/api/cashbook", 0, range(), nullptr, nullptr, range_fields, Effect::Reads},
        {"GET", "/api/cashbook/count", 0, range(), nullptr, nullptr, range_fields, Effect::Reads},
        {"GET", "/api/cashbook/summary", 0, range(), nullptr, nullptr, range_fields, Effect::Reads},
        {"POST", "/api/maintenance/recalc-cash", 0, nullptr, nullptr, nullptr, {}, Effect::Writes},
        {"GET", "/api/journal", 0, range(), nullptr, nullptr, range_fields, Effect::Reads},
        {"GET", "/api/journal/{id}/details", 1, nullptr, nullptr, nullptr, {}, Effect::Reads},
        {"POST",
         "/api/journal",
         0,
         nullptr,
         journal,
         nullptr,
         {{"entry_date", Kind::Date}, {"description", Kind::Text}, {"entries", Kind::Entries}},
         Effect::Writes},
        {"PUT",
         "/api/journal/{id}/review",
         1,
         nullptr,
         {{"is_approved", true}},
         nullptr,
         {{"is_approved", Kind::Loose}},
         Effect::Writes},
        {"GET", "/api/budgets", 0, year_param, nullptr, nullptr, year, Effect::Reads},
        {"POST",
         "/api/budgets",
         0,
         nullptr,
         {{"account_id", robust::kIncomeLeaf}, {"budget_year", 2024}, {"planned_amount", 1000000}, {"notes", "n"}},
         nullptr,
         {{"account_id", Kind::Integer},
          {"budget_year", Kind::Loose},
          {"planned_amount", Kind::Loose},
          {"notes", Kind::Text}},
         Effect::Writes},
        {"DELETE", "/api/budgets/{id}", 1, nullptr, nullptr, nullptr, {}, Effect::Writes},
        {"GET", "/api/settings/church", 0, nullptr, nullptr, nullptr, {}, Effect::Reads},
        {"PUT",
         "/api/settings/church",
         0,
         nullptr,
         {{"name", "셀바네교회"}, {"pastor", "홍길동"}, {"fiscal_year", 2024}},
         nullptr,
         {{"name", Kind::Text}, {"pastor", Kind::Text}, {"fiscal_year", Kind::Loose}},
         Effect::Writes},
        {"GET", "/api/settings/church-seal", 0, nullptr, nullptr, nullptr, {}, Effect::Reads},
        {"POST", "/api/settings/church-seal", 0, nullptr, nullptr, png_files("seal.png"), {}, Effect::Writes},
        {"GET", "/api/settings/data-period", 0, nullptr, nullptr, nullptr, {}, Effect::Reads},
        {"POST", "/api/settings/generate-dummy-data", 0, nullptr, nullptr, nullptr, {}, Effect::Resets},
        {"GET", "/api/reports/dashboard", 0, year_param, nullptr, nullptr, year, Effect::Reads},
        {"GET", "/api/reports/period", 0, range(), nullptr, nullptr, range_fields, Effect::Reads},
        {"GET",
         "/api/reports/opening-balance",
         0,
         {{"date", "2024-03-01"}},
         nullptr,
         nullptr,
         {{"date", Kind::Loose}},
         Effect::Reads},
        {"GET", "/api/tax-receipts/next-serial", 0, year_param, nullptr, nullptr, year, Effect::Reads},
        {"GET", "/api/tax-receipts/summary", 0, year_param, nullptr, nullptr, year, Effect::Reads},
        {"POST",
         "/api/tax-receipts",
         0,
         nullptr,
         {{"tax_year", 2024}, {"member_id", 1}, {"total_amount", 50000}, {"issue_date", "2025-01-10"}},
         nullptr,
         {{"tax_year", Kind::Loose},
          {"member_id", Kind::Loose},
          {"total_amount", Kind::Loose},
          {"receipt_number", Kind::Text},
          {"issue_date", Kind::Text}},
         Effect::Writes},
        {"GET", "/api/backup/info", 0, nullptr, nullptr, nullptr, {}, Effect::Reads},
        {"GET", "/api/backup/download", 0, nullptr, nullptr, nullptr, {}, Effect::Reads},
        {"POST", "/api/backup/save", 0, nullptr, nullptr, nullptr, {}, Effect::Reads},
        // Restore and import get only broken uploads here, which they must refuse.
        {"POST",
         "/api/backup/restore",
         0,
         nullptr,
         nullptr,
         json::array({{{"filename", "x.db"}, {"content_base64", "U1FMaXRlIGZvcm1hdCAzAA=="}}}),
         {},
         Effect::Writes},
        {"POST", "/api/backup/reset-clean", 0, nullptr, nullptr, nullptr, {}, Effect::Resets},
        {"POST",
         "/api/backup/import-v31",
         0,
         nullptr,
         nullptr,
         json::array({{{"filename", "v31.db"}, {"content_base64", "AAAA"}}}),
         {},
         Effect::Writes},
        {"GET", "/api/maintenance/consistency", 0, nullptr, nullptr, nullptr, {}, Effect::Reads},
        {"POST",
         "/api/export/excel",
         0,
         nullptr,
         {{"filename", "export.xlsx"}, {"content_base64", "UEsDBA=="}},
         nullptr,
         {{"filename", Kind::Text}, {"content_base64", Kind::Text}},
         Effect::Writes},
    };
}

// Builds the 100000-character texts used both as field values and as a whole body.
std::string huge(size_t n, char c) { return std::string(n, c); }

// Values of the wrong shape for any field.
std::vector<json> wrong_shapes() {
    // One list for every field: nulls, containers, a boolean, zeros including -0.0, numeric
    // extremes and uint64 max, which does not fit int64. It also holds impossible days (2023 is
    // not a leap year), texts a lenient number parser might read as infinity, NaN or hex, texts
    // one past the int64 limits, a text with an embedded NUL, and two 100000-character texts.
    return {nullptr,
            json::array(),
            json::array({1, 2}),
            json::object(),
            true,
            0,
            -1,
            1.5,
            -0.0,
            1e308,
            -1e308,
            std::numeric_limits<int64_t>::max(),
            std::numeric_limits<int64_t>::min(),
            std::numeric_limits<uint64_t>::max(),
            "",
            " ",
            "2024-02-30",
            "2023-02-29",
            "2024-13-01",
            "0000-00-00",
            "1e400",
            "-1e400",
            "NaN",
            "nan",
            "inf",
            "-0",
            "0x10",
            "1,,2,",
            "9223372036854775808",
            "-9223372036854775809",
            "18446744073709551615",
            std::string("a\0b", 3),
            huge(100000, 'x'),
            huge(100000, '9')};
}

// Kinds that make a field required. A route with any of them must refuse a whole input of the
// wrong shape.
bool refused_kind(Kind k) {
    return k == Kind::Date || k == Kind::Amount || k == Kind::Account || k == Kind::Entries || k == Kind::Integer;
}

// rfind at position 0 only matches the text as a prefix, so an error that merely mentions it
// elsewhere is not taken as an unbound route.
bool unsupported(const Result<json>& r) { return !r.ok() && r.text().rfind("Unsupported API route", 0) == 0; }

// The wrong-shape values that a field of this kind can never accept.
bool must_refuse(Kind k, const json& v) {
    switch (k) {
        case Kind::Date: {
            // A date must be text that normalize_date accepts. "2024-02-30", "0000-00-00" and
            // every non-string value must be refused.
            if (!v.is_string()) return true;
            return !normalize_date(v.get<std::string>()).has_value();
        }
        case Kind::Amount: {
            // A number must be finite and above 0: -0.0 fails the "> 0" test, while 1e308 passes.
            // Text goes through the same parse_amount_text the routes use.
            if (v.is_number()) return !(std::isfinite(v.get<double>()) && v.get<double>() > 0);
            if (!v.is_string()) return true;
            auto a = parse_amount_text(v.get<std::string>());
            return !(a && *a > 0);
        }
        case Kind::Account:
            // Every integer except the template's own names no usable account.
            return true;
        case Kind::Entries:
            // Refuse anything but an array, and any non-empty array. Of the shapes, [1, 2] is
            // refused, while [] is not required to fail.
            return !v.is_array() || !v.empty();
        case Kind::Integer:
            // The value is wrapped under "v" because i reads a key of an object. It must be
            // refused exactly when i cannot read it as an integer.
            return !i(json{{"v", v}}, "v").has_value();
        default:
            return false;
    }
}

// Runs once per RouteCase, each on fresh books from AppFixture.
class BadInput : public AppFixture, public ::testing::WithParamInterface<RouteCase> {
protected:
    // The records that the {id} routes change or delete are created here, through the routes when
    // they are bound. Their results are ignored so an unbound route does not fail SetUp.
    void SetUp() override {
        AppFixture::SetUp();
        // The export route saves into the Downloads folder: keep it in the root.
        setenv("HOME", root_.c_str(), 1);
        // The download folder is set too, so a save that follows it also lands in the test root.
        setenv("XDG_DOWNLOAD_DIR", (root_ / "Downloads").c_str(), 1);
        ASSERT_TRUE(db().exec(robust::kSeedAccounts).ok());
        // Records to change and delete, through the routes when they are bound.
        for (const RouteCase& rc : route_cases()) {
            std::string p = rc.path;
            if (p.find("{id}") != std::string::npos) continue;
            if (rc.method == std::string("POST") &&
                (p == "/api/donations" || p == "/api/expenses" || p == "/api/journal" || p == "/api/budgets"))
                (void)call(rc.method, p, rc.params, rc.body, rc.files);
        }
        // Decides once whether the consistency report is bound. checks() then returns null and the
        // integrity counts are skipped.
        books_bound_ = !unsupported(call("GET", "/api/maintenance/consistency"));
    }

    // Sends the request; checks the lock, the reply and the books.
    Result<json> probe(const RouteCase& rc, const std::string& path, const json& params, const json& body,
                       const std::string& what, const std::set<std::string>& tolerated = {}) {
        SCOPED_TRACE(std::string(rc.method) + " " + path + ": " + what);
        const std::string before = robust::dump_tables(db());
        const json checks_before = checks();
        Result<json> r = call(rc.method, path, params, body, rc.files);
        EXPECT_FALSE(app_->poisoned) << "the request lock is poisoned";
        if (app_->poisoned) app_->poisoned = false;
        if (!r.ok()) {
            EXPECT_FALSE(r.text().empty()) << "an empty error text";
            EXPECT_EQ(before, robust::dump_tables(db())) << "a refused request changed the books: " << r.text();
        } else if (rc.effect == Effect::Reads) {
            EXPECT_EQ(before, robust::dump_tables(db())) << "a read changed the books";
        } else if (rc.effect == Effect::Writes) {
            expect_sound_books(checks_before, tolerated);
        }
        return r;
    }

    // The integrity counts of the consistency report, or null when it is not bound.
    json checks() {
        if (!books_bound_) return nullptr;
        auto report = call("GET", "/api/maintenance/consistency");
        EXPECT_TRUE(report.ok()) << report.text();
        return report.ok() ? report.value()["checks"] : json(nullptr);
    }

    // An accepted write adds no integrity issue (other than the tolerated
    // ones) and stores only finite positive amounts and real days.
    void expect_sound_books(const json& checks_before, const std::set<std::string>& tolerated) {
        json after = checks();
        if (after.is_object() && checks_before.is_object()) {
            // A count missing before is taken as 0, so a new kind of issue must not appear unless
            // it is tolerated.
            for (const auto& [check, count] : after.items())
                if (!tolerated.count(check)) {
                    EXPECT_LE(count.get<int64_t>(), checks_before.value(check, int64_t(0))) << check << " grew";
                }
        }
        // Every stored amount must be numeric, finite and above 0, whichever request wrote it.
        for (const char* sql : {"SELECT amount FROM donations", "SELECT amount FROM expenses"}) {
            auto rows = qs(db(), sql);
            ASSERT_TRUE(rows.ok());
            for (const json& row : rows.value()) {
                ASSERT_TRUE(row["amount"].is_number()) << sql << ": " << row.dump();
                double a = row["amount"].get<double>();
                EXPECT_TRUE(std::isfinite(a) && a > 0) << sql << " stored " << a;
            }
        }
        // A stored day must equal its own normalized form. value_or("?") makes a day that
        // normalize_date rejects, or a non-string read as "", differ from itself and fail.
        for (const char* sql :
             {"SELECT donation_date d FROM donations", "SELECT expense_date d FROM expenses",
              "SELECT entry_date d FROM journal_entries", "SELECT transaction_date d FROM cash_book"}) {
            auto rows = qs(db(), sql);
            ASSERT_TRUE(rows.ok());
            for (const json& row : rows.value()) {
                std::string d = row["d"].is_string() ? row["d"].get<std::string>() : "";
                EXPECT_EQ(normalize_date(d).value_or("?"), d) << sql << " stored an invalid day";
            }
        }
    }

    // Set in SetUp and read by checks().
    bool books_bound_ = false;
};

// Replaces only the first "{id}". "/api/members/{id}/photo" with "1" gives "/api/members/1/photo".
// A path without "{id}" is returned unchanged.
std::string with_id(const std::string& path, const std::string& id) {
    std::string p = path;
    size_t at = p.find("{id}");
    if (at != std::string::npos) p.replace(at, 4, id);
    return p;
}

// For GET routes the value replaces all params, otherwise the whole body. The 100000-character
// text of "{" tests a body that is too large and does not parse as one object. The description is
// cut to 40 characters so huge values do not flood the trace.
TEST_P(BadInput, WholeParamsAndBodiesOfTheWrongShape) {
    const RouteCase& rc = GetParam();
    const std::string path = with_id(rc.path, std::to_string(rc.id));
    bool is_get = rc.method == std::string("GET");
    for (const json& v : std::vector<json>{nullptr, json::array(), json::array({json::object()}), 7, "text", false,
                                           huge(100000, '{')}) {
        // Resets routes ignore their input, so no shape would tell anything and the loop stops at
        // once.
        if (rc.effect == Effect::Resets) break;
        json params = is_get ? v : rc.params;
        json body = is_get ? rc.body : v;
        auto r = probe(rc, path, params, body, std::string(is_get ? "params " : "body ") + v.dump().substr(0, 40));
        bool required = false;
        for (const Field& f : rc.fields) required |= refused_kind(f.kind);
        // A route with no required field may accept any shape. An unbound route returns the
        // unsupported text, which is not judged.
        if (required && !unsupported(r)) {
            EXPECT_FALSE(r.ok()) << "accepted a " << v.type_name() << " as the whole input";
        }
    }
}

// Replaces one field at a time with each wrong shape and keeps the rest of the valid request. A
// successful request is only required to keep the books sound.
TEST_P(BadInput, FieldsOfTheWrongShape) {
    const RouteCase& rc = GetParam();
    if (rc.effect == Effect::Resets) GTEST_SKIP() << "the route ignores its input";
    const std::string path = with_id(rc.path, std::to_string(rc.id));
    bool is_get = rc.method == std::string("GET");
    for (const Field& field : rc.fields) {
        for (const json& v : wrong_shapes()) {
            json params = rc.params, body = rc.body;
            json& holder = is_get ? params : body;
            // GET cases with null params and bodiless routes get an empty object, so the key can
            // still be set.
            if (!holder.is_object()) holder = json::object();
            holder[field.key] = v;
            // The fallback keys would rescue a refused date or account.
            for (const char* alias : {"date", "item_id"}) holder.erase(alias);
            // A member id is stored without a check that the member exists
            // when the giver's name is given; the report then counts it.
            std::set<std::string> tolerated;
            // Only a Member field may raise the member-less count. Every other check must not
            // grow.
            if (field.kind == Kind::Member) tolerated.insert("donations_without_member");
            auto r = probe(rc, path, params, body, std::string(field.key) + " = " + v.dump().substr(0, 40), tolerated);
            // An unbound route answers every value alike, so skip it.
            if (unsupported(r)) continue;
            if (must_refuse(field.kind, v)) {
                EXPECT_FALSE(r.ok()) << field.key << " = " << v.dump().substr(0, 40) << " was accepted";
            }
        }
        // The key missing altogether.
        json params = rc.params, body = rc.body;
        // A missing key may be accepted or refused. probe still demands an error text, an
        // unpoisoned lock and untouched books on refusal.
        json& holder = is_get ? params : body;
        if (holder.is_object()) holder.erase(field.key);
        (void)probe(rc, path, params, body, std::string(field.key) + " missing");
    }
}

// Ids at the int64 limits, and 0, parse but name no record, so the handler answers. Texts past the
// limits or with non-digits are refused with the expected text, a decimal, hex, percent-encoded or
// non-ASCII digit among them. The plus-signed, zero-padded text is read as 1.
TEST_P(BadInput, IdsAtAndBeyondThe64BitLimits) {
    const RouteCase& rc = GetParam();
    if (std::string(rc.path).find("{id}") == std::string::npos) GTEST_SKIP() << "no id in the path";
    struct IdCase {
        const char* text;
        const char* error;  // the router's text, or nullptr when the handler answers
    };
    const IdCase ids[] = {
        {"9223372036854775807", nullptr},
        {"-9223372036854775808", nullptr},
        {"0", nullptr},
        {"+0000000000000000000001", nullptr},
        {"9223372036854775808", "number too large to fit in target type"},
        {"99999999999999999999", "number too large to fit in target type"},
        {"-9223372036854775809", "number too small to fit in target type"},
        {"1.5", "invalid digit found in string"},
        {"0x10", "invalid digit found in string"},
        {"%31", "invalid digit found in string"},
        {"١", "invalid digit found in string"},
    };
    for (const IdCase& c : ids) {
        const std::string path = with_id(rc.path, c.text);
        const std::string before = robust::dump_tables(db());
        auto r = probe(rc, path, rc.params, rc.body, std::string("id ") + c.text);
        if (unsupported(r)) continue;
        if (c.error) {
            ASSERT_FALSE(r.ok()) << path;
            EXPECT_EQ(r.text(), c.error) << path;
        }
        // No record has an id at the limits, so nothing may change.
        if (std::string(c.text) != "+0000000000000000000001") {
            EXPECT_EQ(before, robust::dump_tables(db())) << path << " changed the books";
        }
    }
}

// Builds each test name from method and path, with every character that is not a letter or digit
// turned into '_'. "GET /api/members" becomes "GET_api_members".
INSTANTIATE_TEST_SUITE_P(EveryRoute, BadInput, ::testing::ValuesIn(route_cases()),
                         [](const ::testing::TestParamInfo<RouteCase>& info) {
                             std::string name = std::string(info.param.method) + info.param.path;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Exact texts where the writers name them.
class BadInputTexts : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(db().exec(robust::kSeedAccounts).ok());
    }
};

// "1e400", "NaN" and "-0" all give "greater than 0", so the writer reports them as amounts not
// above 0 rather than as unreadable. uint64 max and "9223372036854775808" cannot be read as an id
// and count as missing, while int64 max is read and reaches the account lookup. In the journal, a
// debit of "1e400" counts as 0, so the sums do not match. Each case must also leave the tables
// unchanged.
TEST_F(BadInputTexts, OfferingAndExpenseWritersNameTheField) {
    struct Case {
        const char* path;
        json body;
        const char* error;
    };
    json don = {{"donation_date", "2024-03-03"}, {"account_id", robust::kIncomeLeaf}, {"amount", 1000}};
    json exp = {{"expense_date", "2024-03-03"}, {"account_id", robust::kExpenseLeaf}, {"amount", 1000}};
    // Takes the body by value, so each case changes its own copy of don or exp.
    auto with = [](json b, const char* k, json v) {
        b[k] = std::move(v);
        return b;
    };
    const Case cases[] = {
        {"/api/donations", with(don, "donation_date", "2024-02-30"), "donation_date must be YYYY-MM-DD"},
        {"/api/donations", with(don, "donation_date", nullptr), "donation_date must be YYYY-MM-DD"},
        {"/api/donations", {{"account_id", robust::kIncomeLeaf}, {"amount", 1000}}, "donation_date required"},
        {"/api/donations", with(don, "amount", "1e400"), "amount must be greater than 0"},
        {"/api/donations", with(don, "amount", "NaN"), "amount must be greater than 0"},
        {"/api/donations", with(don, "amount", "-0"), "amount must be greater than 0"},
        {"/api/donations", with(don, "account_id", std::numeric_limits<uint64_t>::max()), "account_id required"},
        {"/api/donations", with(don, "account_id", "9223372036854775808"), "account_id required"},
        {"/api/donations", with(don, "account_id", std::numeric_limits<int64_t>::max()),
         "invalid or inactive income account_id: 9223372036854775807"},
        {"/api/donations", with(don, "account_id", robust::kExpenseLeaf), "invalid or inactive income account_id: 7"},
        {"/api/expenses", with(exp, "expense_date", "2023-02-29"), "expense_date must be YYYY-MM-DD"},
        {"/api/expenses", with(exp, "amount", "1e400"), "amount must be greater than 0"},
        {"/api/expenses", with(exp, "amount", json::array({1000})), "amount must be greater than 0"},
        {"/api/expenses", with(exp, "account_id", std::numeric_limits<int64_t>::min()),
         "invalid or inactive expense account_id: -9223372036854775808"},
        {"/api/journal", {{"entry_date", "2024-02-30"}, {"entries", json::array()}}, "entry_date must be YYYY-MM-DD"},
        {"/api/journal", {{"entry_date", "2024-02-01"}, {"entries", nullptr}}, "entries required"},
        {"/api/journal",
         {{"entry_date", "2024-02-01"},
          {"entries", json::array({{{"account_id", robust::kIncomeLeaf}, {"debit_amount", "1e400"}},
                                   {{"account_id", robust::kExpenseLeaf}, {"credit_amount", 5}}})}},
         "debit(0) and credit(5) do not match."},
        {"/api/journal",
         {{"entry_date", "2024-02-01"},
          {"entries", json::array({{{"account_id", nullptr}, {"debit_amount", 5}},
                                   {{"account_id", robust::kExpenseLeaf}, {"credit_amount", 5}}})}},
         "account_id required"},
    };
    for (const Case& c : cases) {
        const std::string before = robust::dump_tables(db());
        auto r = call("POST", c.path, nullptr, c.body);
        if (unsupported(r)) continue;
        ASSERT_FALSE(r.ok()) << c.path << " " << c.body.dump();
        EXPECT_EQ(r.text(), c.error) << c.path << " " << c.body.dump();
        EXPECT_EQ(before, robust::dump_tables(db())) << c.path << " " << c.body.dump();
    }
}

// Invalid UTF-8 cannot cross the JSON command line, but it can sit in stored
// text (an imported book, an older version) and in requests built in-process.
// Every reply must still be one valid JSON text.
TEST_F(BadInputTexts, InvalidUtf8InStoredAndSentTexts) {
    ASSERT_TRUE(db().exec(R"SQL(
        INSERT INTO members (id, name, member_code, is_active) VALUES (9, CAST(X'C328E282' AS TEXT), 'M0009', 1);
        UPDATE account_structure SET account_name = CAST(X'FF6869' AS TEXT) WHERE id = 3;
        INSERT INTO church_settings (setting_key, setting_value) VALUES ('church_name', CAST(X'EDA080' AS TEXT));
    )SQL")
                    .ok())
        << "seeding invalid text";
    // The byte text placed in the text fields of every write below.
    const std::string bad = "\xC3\x28\xFF\xED\xA0\x80";
    // Requests built in-process, bypassing the JSON parser of the channel.
    const std::vector<std::pair<std::string, json>> writes = {
        {"/api/donations",
         {{"donation_date", "2024-03-03"},
          {"account_id", robust::kIncomeLeaf},
          {"amount", 10},
          {"donor_name", bad},
          {"memo", bad},
          {"payment_method", bad}}},
        {"/api/expenses",
         {{"expense_date", "2024-03-03"},
          {"account_id", robust::kExpenseLeaf},
          {"amount", 10},
          {"vendor_name", bad},
          {"description", bad}}},
        {"/api/journal",
         {{"entry_date", "2024-03-03"},
          {"description", bad},
          {"entries", json::array({{{"account_id", robust::kIncomeLeaf}, {"debit_amount", 5}, {"description", bad}},
                                   {{"account_id", robust::kExpenseLeaf}, {"credit_amount", 5}}})}}},
        {"/api/members", {{"name", bad}, {"phone", bad}}},
        {"/api/accounts", {{"account_type", "income"}, {"level", 1}, {"account_name", bad}, {"account_code", bad}}},
        {"/api/donations", {{"donation_date", bad}, {"account_id", robust::kIncomeLeaf}, {"amount", 10}}},
    };
    for (const auto& [path, body] : writes) {
        // Calls api_request directly with an ApiRequest, so the byte text reaches the writers as
        // sent.
        ApiRequest req{"POST", path, nullptr, body, {}};
        auto reply = api_request(*app_, req);
        EXPECT_FALSE(app_->poisoned) << path;
        if (reply.ok()) {
            // With allow_exceptions false, a parse failure returns a discarded value rather than
            // throwing. The reply envelope and, for a refusal, the wire form of the error text
            // must each parse.
            json back = json::parse(reply_envelope(reply.value()), nullptr, false);
            EXPECT_FALSE(back.is_discarded()) << path << ": the reply is not valid JSON";
        } else {
            json text = json::parse(to_wire(reply.text()), nullptr, false);
            EXPECT_FALSE(text.is_discarded()) << path << ": the error text does not serialise";
        }
    }
    // Every read route over those texts, through the full command path.
    for (const RouteCase& rc : route_cases()) {
        if (rc.effect != Effect::Reads) continue;
        std::string path = with_id(rc.path, std::to_string(rc.id));
        auto r =
            command("api_request", json{{"request", {{"method", rc.method}, {"path", path}, {"params", rc.params}}}});
        EXPECT_FALSE(app_->poisoned) << path;
        if (r.ok()) {
            EXPECT_FALSE(json::parse(r.value(), nullptr, false).is_discarded()) << path;
        }
    }
    // After all these writes, the consistency report must still find the books in order, when it
    // is bound.
    auto report = call("GET", "/api/maintenance/consistency");
    if (!unsupported(report)) {
        ASSERT_TRUE(report.ok()) << report.text();
        EXPECT_EQ(report.value()["ok"], true) << report.value().dump();
    }
}

}  // namespace
}  // namespace selvane
