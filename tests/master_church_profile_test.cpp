// The church-settings store, the church profile and the seal image.
#include <fstream>
#include <string>
#include <vector>

#include "store/base64.h"
#include "store/errors.h"
#include "store/queries.h"
#include "store/settings.h"
#include "support/app_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

// Builds the one-element file array that the request helper takes as an upload, with the bytes
// base64-encoded.
json upload(const std::string& name, const std::string& bytes) {
    return json::array({{{"filename", name}, {"content_base64", base64_encode(bytes)}}});
}

class Church : public AppFixture {
protected:
    // Returns key and value pairs in insertion (id) order, so tests can check the order in which a
    // profile write stores its keys.
    json settings_rows() {
        auto r = qs(db(), "SELECT setting_key, setting_value FROM church_settings ORDER BY id");
        EXPECT_TRUE(r.ok()) << r.text();
        return r.ok() ? r.value() : json();
    }
    // Inserts without set_setting, so any SQL type can be stored and duplicate keys are not
    // merged.
    void put_raw(const std::string& key, SqlValue value) {
        ASSERT_TRUE(
            db().run("INSERT INTO church_settings (setting_key, setting_value) VALUES (?, ?)", {key, std::move(value)})
                .ok());
    }
    // Reads the seal through the raw response envelope and decodes binary_base64. A missing field
    // decodes from empty text. When the bytes match a known sample picture, the content type must
    // match that sample.
    std::string seal() {
        json env = envelope("GET", "/api/settings/church-seal");
        std::string bytes = base64_decode(env.value("binary_base64", "")).value();
        for (const SamplePicture& p : sample_pictures())
            if (p.bytes == bytes) {
                EXPECT_EQ(env["content_type"], p.content_type);
            }
        return bytes;
    }
};

TEST_F(Church, SetSettingIsAnUpsertKeepingCreatedDate) {
    ASSERT_TRUE(set_setting(db(), "k", "one").ok());
    // Both timestamps are backdated so the second write can show which of them it changes.
    ASSERT_TRUE(db().run("UPDATE church_settings SET created_date='2000-01-01 00:00:00', "
                         "updated_date='2000-01-01 00:00:00'")
                    .ok());
    ASSERT_TRUE(set_setting(db(), "k", "two").ok());
    json rows = qs(db(), "SELECT * FROM church_settings").value();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["setting_value"], "two");
    EXPECT_EQ(rows[0]["created_date"], "2000-01-01 00:00:00");
    // The upsert refreshes updated_date but keeps the row, so created_date survives.
    EXPECT_NE(rows[0]["updated_date"], "2000-01-01 00:00:00");
    EXPECT_EQ(get_setting(db(), "k").value(), std::optional<std::string>("two"));
    // An absent key is a successful read that holds nullopt, not an error.
    EXPECT_EQ(get_setting(db(), "absent").value(), std::nullopt);
}

TEST_F(Church, SetSettingOnATableWithoutTheUniqueKey) {
    // The table is recreated without a unique key on setting_key, so the upsert cannot rely on a
    // conflict. Two writes must still leave one row with the latest value.
    ASSERT_TRUE(db().exec("DROP TABLE church_settings; CREATE TABLE church_settings (id INTEGER PRIMARY KEY "
                          "AUTOINCREMENT, setting_key TEXT NOT NULL, setting_value TEXT, created_date TEXT DEFAULT "
                          "CURRENT_TIMESTAMP, updated_date TEXT DEFAULT CURRENT_TIMESTAMP)")
                    .ok());
    ASSERT_TRUE(set_setting(db(), "k", "one").ok());
    ASSERT_TRUE(set_setting(db(), "k", "two").ok());
    EXPECT_EQ(settings_rows(), json::parse(R"([{"setting_key":"k","setting_value":"two"}])"));
}

TEST_F(Church, SettingMapReadsTextAndSkipsOtherKeys) {
    // The column's text affinity turns numbers into text; blobs and NULL stay.
    put_raw("text", std::string("t"));
    put_raw("int", int64_t{42});
    put_raw("blob", Blob{"b"});
    put_raw("null", sql_null());
    // A row whose key is a blob is left out of the map entirely.
    ASSERT_TRUE(
        db().run("INSERT INTO church_settings (setting_key, setting_value) VALUES (?, 'skipped')", {Blob{"key"}}).ok());
    auto m = setting_map(db()).value();
    // Integers come back as text, and a blob or NULL value reads as empty text.
    EXPECT_EQ(m, (std::map<std::string, std::string>{{"text", "t"}, {"int", "42"}, {"blob", ""}, {"null", ""}}));
    EXPECT_EQ(get_setting(db(), "blob").value(), std::optional<std::string>(""));
}

TEST_F(Church, EmptyProfile) {
    // With no settings stored, every text field is empty and fiscal_year is the number 0.
    EXPECT_EQ(ok("GET", "/api/settings/church"), json({{"name", ""},
                                                       {"pastor", ""},
                                                       {"address", ""},
                                                       {"phone", ""},
                                                       {"registration_number", ""},
                                                       {"legal_basis", ""},
                                                       {"fiscal_year", 0}}));
    // No seal path is stored yet.
    EXPECT_EQ(err("GET", "/api/settings/church-seal"), "seal not found");
}

TEST_F(Church, FiscalYearReading) {
    struct Case {
        SqlValue stored;
        int64_t expect;
    };
    // The cases fit reading the first four characters as a signed integer. "2025-26" gives 2025,
    // "-202" gives -202, and the integer 123456 stored as text "123456" gives 1234. Fewer than
    // four characters, a space, a letter or part of a multi-byte character among them gives 0.
    const std::vector<Case> cases = {
        {std::string("2025"), 2025}, {std::string("2025-26"), 2025},
        {std::string("-202"), -202}, {std::string("+202"), 202},
        {std::string("25"), 0},      {std::string(""), 0},
        {std::string("abcd"), 0},    {std::string("20x5"), 0},
        {std::string(" 202"), 0},    {std::string("202한"), 0},
        {std::string("20한"), 0},    {int64_t{2024}, 2024},
        {int64_t{123456}, 1234},     {sql_null(), 0},
    };
    for (const Case& c : cases) {
        // Integer and NULL cases are labelled "non-text" in the trace.
        SCOPED_TRACE(std::get_if<std::string>(&c.stored) ? *std::get_if<std::string>(&c.stored) : "non-text");
        // Clearing first leaves one fiscal_year row per case.
        ASSERT_TRUE(db().exec("DELETE FROM church_settings").ok());
        put_raw("fiscal_year", c.stored);
        EXPECT_EQ(ok("GET", "/api/settings/church")["fiscal_year"], c.expect);
    }
}

TEST_F(Church, FiscalYearWriting) {
    struct Case {
        json value;
        bool absent;
        std::string stored;
        int64_t read;
    };
    const std::vector<Case> cases = {
        {2026, false, "2026", 2026}, {"2026", false, "2026", 2026}, {2026.5, false, "", 0}, {nullptr, true, "", 0},
        {nullptr, false, "", 0},     {"20 26", false, "", 0},       {25, false, "25", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // The body always carries a name, so only fiscal_year varies between cases.
        json body = {{"name", "교회"}};
        if (!c.absent) body["fiscal_year"] = c.value;
        EXPECT_EQ(ok("PUT", "/api/settings/church", nullptr, body), json({{"message", "Settings updated"}}));
        EXPECT_EQ(get_setting(db(), "fiscal_year").value(), std::optional<std::string>(c.stored));
        EXPECT_EQ(ok("GET", "/api/settings/church")["fiscal_year"], c.read);
    }
}

TEST_F(Church, ProfileWriteStoresEightKeysInOrder) {
    ok("PUT", "/api/settings/church", nullptr,
       {{"name", "셀바네교회"},
        {"pastor", "홍길동"},
        {"address", "서울"},
        {"phone", 21234567},
        {"registration_number", "123-45-67890"},
        {"legal_basis", "소득세법 제34조"},
        {"fiscal_year", 2025}});
    // Eight rows for seven fields: registration_number is written under both business_number and
    // registration_number. name and pastor go to church_name and pastor_name, and the numeric
    // phone becomes text.
    EXPECT_EQ(settings_rows(), json::parse(R"([
        {"setting_key":"church_name","setting_value":"셀바네교회"},
        {"setting_key":"pastor_name","setting_value":"홍길동"},
        {"setting_key":"address","setting_value":"서울"},
        {"setting_key":"phone","setting_value":"21234567"},
        {"setting_key":"business_number","setting_value":"123-45-67890"},
        {"setting_key":"registration_number","setting_value":"123-45-67890"},
        {"setting_key":"legal_basis","setting_value":"소득세법 제34조"},
        {"setting_key":"fiscal_year","setting_value":"2025"}])"));
    EXPECT_EQ(ok("GET", "/api/settings/church"), json({{"name", "셀바네교회"},
                                                       {"pastor", "홍길동"},
                                                       {"address", "서울"},
                                                       {"phone", "21234567"},
                                                       {"registration_number", "123-45-67890"},
                                                       {"legal_basis", "소득세법 제34조"},
                                                       {"fiscal_year", 2025}}));
    // Keys missing from the body are overwritten with the empty text.
    ok("PUT", "/api/settings/church", nullptr, {{"name", "새이름"}, {"pastor", true}});
    // pastor was sent as a boolean, which is not text, so it is stored as empty text, like the
    // keys left out.
    json p = ok("GET", "/api/settings/church");
    EXPECT_EQ(p["name"], "새이름");
    EXPECT_EQ(p["pastor"], "");
    EXPECT_EQ(p["address"], "");
    // A second write replaces the eight rows and adds none.
    EXPECT_EQ(settings_rows().size(), 8u);
}

TEST_F(Church, ProfileFallbackKeys) {
    // An older data file: only the old keys.
    put_raw("pastor", std::string("옛목사"));
    put_raw("business_number", std::string("111-22-33333"));
    json p = ok("GET", "/api/settings/church");
    EXPECT_EQ(p["pastor"], "옛목사");
    EXPECT_EQ(p["registration_number"], "111-22-33333");

    // The write stores the new main keys, which then take precedence over the older ones.
    ok("PUT", "/api/settings/church", nullptr, {{"pastor", "새목사"}, {"registration_number", "999"}});
    p = ok("GET", "/api/settings/church");
    EXPECT_EQ(p["pastor"], "새목사");
    EXPECT_EQ(p["registration_number"], "999");
    // The older pastor row is left as it was and is not deleted.
    EXPECT_EQ(get_setting(db(), "pastor").value(), std::optional<std::string>("옛목사"));

    // A main key holding the empty text wins over its fallback.
    ok("PUT", "/api/settings/church", nullptr, json::object());
    p = ok("GET", "/api/settings/church");
    EXPECT_EQ(p["pastor"], "");
    EXPECT_EQ(p["registration_number"], "");
}

TEST_F(Church, SealUploadAndRead) {
    struct Case {
        const char* filename;
        const char* kind;  // of the uploaded bytes
        const char* stored_name;
    };
    // Names with a plain extension keep it, case included, as in "church_seal.JPG". In these
    // cases, a name without a usable extension, a path or a colon is stored as church_seal.png
    // inside the seals folder.
    const std::vector<Case> cases = {
        {"seal.JPG", "jpeg", "church_seal.JPG"},
        {"stamp", "png", "church_seal.png"},
        {"../../../outside.png", "png", "church_seal.png"},
        {"..\\seal", "png", "church_seal.png"},
        {"seal.p:g", "png", "church_seal.png"},
        {"seal.jpeg", "jpeg", "church_seal.jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename);
        const std::string& bytes = sample_picture(c.kind).bytes;
        // root_ is the fixture's data folder, and seals lie directly under it.
        fs::path expect = root_ / "seals" / c.stored_name;
        // The reply is the absolute stored path, and the same path goes into seal_image_path.
        EXPECT_EQ(ok("POST", "/api/settings/church-seal", nullptr, nullptr, upload(c.filename, bytes)),
                  json({{"path", expect.string()}}));
        EXPECT_EQ(get_setting(db(), "seal_image_path").value(), std::optional<std::string>(expect.string()));
        EXPECT_EQ(seal(), bytes);
    }
    // Earlier files with other extensions stay on disk.
    for (const char* n : {"church_seal.JPG", "church_seal.jpeg", "church_seal.png"})
        EXPECT_TRUE(fs::exists(root_ / "seals" / n)) << n;
    // The traversal names wrote nothing beside or above the data folder.
    EXPECT_FALSE(fs::exists(root_ / "outside.png"));
    EXPECT_FALSE(fs::exists(root_.parent_path() / "outside.png"));
}

TEST_F(Church, SealErrors) {
    EXPECT_EQ(err("POST", "/api/settings/church-seal"), "No file uploaded");
    json bad = json::array({{{"filename", "a.png"}, {"content_base64", "@@@@"}}});
    // Bad base64 is refused with exactly the decoder's own error text.
    EXPECT_EQ(err("POST", "/api/settings/church-seal", nullptr, nullptr, bad), base64_decode("@@@@").text());
    EXPECT_EQ(err("GET", "/api/settings/church-seal"), "seal not found");

    fs::path file =
        ok("POST", "/api/settings/church-seal", nullptr, nullptr, upload("s.png", sample_picture("png").bytes))["path"];
    // Removing the file behind the stored path makes the next read fail with the system's
    // no-such-file text.
    fs::remove(file);
    EXPECT_EQ(err("GET", "/api/settings/church-seal"), os_error_text(ENOENT));

    // A stored path outside the seals folder is never read.
    fs::path elsewhere = root_ / "enhanced_parish_ledger.db";
    for (const std::string& p :
         {elsewhere.string(), (root_ / "seals" / ".." / "enhanced_parish_ledger.db").string(), std::string()}) {
        SCOPED_TRACE(p);
        ASSERT_TRUE(set_setting(db(), "seal_image_path", p).ok());
        EXPECT_EQ(err("GET", "/api/settings/church-seal"), os_error_text(ENOENT));
    }
}

}  // namespace
}  // namespace selvane::testing
