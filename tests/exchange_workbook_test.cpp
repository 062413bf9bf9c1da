/*
 * Tests how the export route saves a workbook sent as base64. It covers how names are cleaned, cut
 * and de-duplicated, which folder is chosen (the profile's Downloads, an XDG-configured folder, or
 * the data root's exports), and that bad content or a link at the name writes nothing harmful. The
 * fixture points USERPROFILE at a scratch profile beside the data root and removes that profile
 * after each test.
 */
#include <regex>

#include "exchange/workbook.h"
#include "support/exchange_support.h"
#include "store/base64.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

class WorkbookTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The profile sits beside the data root, not inside it, so a file found under the profile
        // could not also be counted under root_.
        profile_ = root_.parent_path() / (root_.filename().string() + "-profile");
        fs::create_directories(profile_ / "Downloads");
        // Kept in a unique_ptr so that a test can drop the variable early, as the desktop-folder
        // test does before unsetting it.
        env_ = std::make_unique<EnvGuard>("USERPROFILE", profile_.string());
    }
    void TearDown() override {
        env_.reset();
        fs::remove_all(profile_);
        AppFixture::TearDown();
    }
    json save(json body) { return ok("POST", "/api/export/excel", nullptr, body); }

    fs::path profile_;
    std::unique_ptr<EnvGuard> env_;
};

TEST_F(WorkbookTest, NamesFollowTheRules) {
    struct Case {
        // A null value means no "filename" key is sent at all (see the check below), which must
        // give "export.xlsx".
        json filename;  // null: absent
        std::string stored;
    };
    const Case cases[] = {
        {"월간:집계?", "월간_집계_.xlsx"},
        {"Report.XLSX", "Report.XLSX"},
        {"report.xls", "report.xls.xlsx"},
        {nullptr, "export.xlsx"},
        {2024, "2024.xlsx"},
        {"a<b>c\"d/e\\f|g*h", "a_b_c_d_e_f_g_h.xlsx"},
        {"../../outside", ".._.._outside.xlsx"},
        {std::string("nul\0tab\tend\x7f", 12), "nul_tab_end_.xlsx"},
        {" 공백 유지 ", " 공백 유지 .xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename.dump());
        json body = {{"content_base64", base64_encode("PK")}};
        if (!c.filename.is_null()) body["filename"] = c.filename;
        json r = save(body);
        EXPECT_EQ(r["filename"], c.stored);
        // The stored path stays directly under Downloads, so "../" in a name climbs nowhere.
        EXPECT_EQ(r["path"], (profile_ / "Downloads" / c.stored).string());
        EXPECT_EQ(r["size"], 2);
        EXPECT_EQ(r["success"], true);
        EXPECT_EQ(slurp(profile_ / "Downloads" / c.stored), "PK");
    }
    // Nothing was written anywhere else.
    EXPECT_FALSE(fs::exists(profile_ / "outside.xlsx"));
    // With Downloads present, the exports fallback folder must not even be created.
    EXPECT_FALSE(fs::exists(root_ / "exports"));
}

TEST_F(WorkbookTest, LongNamesAreCutWithoutBreakingCharacters) {
    // Both requests exceed 200 bytes: 400 ASCII bytes, and 150 Hangul syllables of 3 UTF-8 bytes
    // each, which is 450 bytes.
    for (const std::string& requested : {std::string(400, 'a'), [] {
                                             std::string s;
                                             for (int k = 0; k < 150; ++k) s += "가";
                                             return s;
                                         }()}) {
        std::string name = workbook_name(requested);
        EXPECT_LE(name.size(), 200u);
        EXPECT_EQ(name.substr(name.size() - 5), ".xlsx");
        // The kept stem must be an exact prefix of what was asked for.
        EXPECT_EQ(requested.compare(0, name.size() - 5, name, 0, name.size() - 5), 0);
        // A cut inside a 3-byte character would leave invalid UTF-8, which would show up as a
        // replacement character in the wire form.
        EXPECT_EQ(to_wire(json(name)).find("\\ufffd"), std::string::npos);
        json r = save({{"filename", requested}});
        EXPECT_TRUE(fs::exists(r["path"].get<std::string>()));
        // The time-stamped second name fits as well.
        json again = save({{"filename", requested}});
        EXPECT_TRUE(fs::exists(again["path"].get<std::string>()));
    }
}

TEST_F(WorkbookTest, ExistingNameGetsOneTimeStampedSecondName) {
    json first = save({{"filename", "월보"}, {"content_base64", base64_encode("one")}});
    json second = save({{"filename", "월보"}, {"content_base64", base64_encode("two")}});
    EXPECT_EQ(first["filename"], "월보.xlsx");
    std::string name = second["filename"];
    // The stamp is 8 digits, '_', then 6 digits.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(월보_\d{8}_\d{6}\.xlsx)"))) << name;
    EXPECT_EQ(slurp(profile_ / "Downloads" / "월보.xlsx"), "one");
    EXPECT_EQ(slurp(profile_ / "Downloads" / name), "two");
    json third = save({{"filename", "월보"}, {"content_base64", base64_encode("three")}});
    // The stamp has one-second resolution, so a third save within that second may reuse the second
    // name and overwrite it. Either way the first file stays.
    if (third["filename"] == second["filename"]) {
        EXPECT_EQ(slurp(profile_ / "Downloads" / name), "three");
    }
    EXPECT_EQ(slurp(profile_ / "Downloads" / "월보.xlsx"), "one");
}

TEST_F(WorkbookTest, LinkAtTheNameIsReplacedNotFollowed) {
    fs::path victim = profile_ / "victim.txt";
    spit(victim, "keep");
    fs::create_symlink(victim, profile_ / "Downloads" / "보고서.xlsx");
    // The name is taken, so the second name is used and the link stays untouched.
    json r = save({{"filename", "보고서"}, {"content_base64", base64_encode("new")}});
    // The symlink counts as a taken name even though it points outside Downloads.
    EXPECT_NE(r["filename"], "보고서.xlsx");
    EXPECT_EQ(slurp(victim), "keep");
}

TEST_F(WorkbookTest, WithoutDownloadsFolderWorkbooksGoToExports) {
    fs::remove_all(profile_ / "Downloads");
    json r = save({{"filename", "a.xlsx"}});
    EXPECT_EQ(r["path"], (root_ / "exports" / "a.xlsx").string());
    // With no content_base64 the saved file is empty.
    EXPECT_EQ(r["size"], 0);
    EXPECT_EQ(fs::file_size(root_ / "exports" / "a.xlsx"), 0u);
}

TEST_F(WorkbookTest, WithoutUserProfileTheDesktopDownloadsFolderIsUsed) {
    env_.reset();
    // nullopt unsets the variable, so the XDG lookup under HOME is used.
    EnvGuard no_profile("USERPROFILE", std::nullopt);
    EnvGuard home("HOME", profile_.string());
    EnvGuard config("XDG_CONFIG_HOME", (profile_ / "cfg").string());
    fs::create_directories(profile_ / "cfg");
    fs::create_directories(profile_ / "다운로드");
    spit(profile_ / "cfg" / "user-dirs.dirs",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOWNLOAD_DIR=\"$HOME/다운로드\"\n");
    EXPECT_EQ(save({{"filename", "x"}})["path"], (profile_ / "다운로드" / "x.xlsx").string());
    // A configured folder that does not exist falls back to ~/Downloads ...
    fs::remove_all(profile_ / "다운로드");
    EXPECT_EQ(save({{"filename", "x"}})["path"], (profile_ / "Downloads" / "x.xlsx").string());
    // ... and without that, to the data root's exports folder.
    fs::remove_all(profile_ / "Downloads");
    EXPECT_EQ(save({{"filename", "x"}})["path"], (root_ / "exports" / "x.xlsx").string());
}

TEST_F(WorkbookTest, InvalidContentWritesNothing) {
    // The expected text is whatever base64_decode reports for the same input, so the test does not
    // fix its wording.
    EXPECT_EQ(err("POST", "/api/export/excel", nullptr, {{"filename", "x"}, {"content_base64", "%%%"}}),
              base64_decode("%%%").text());
    EXPECT_TRUE(fs::is_empty(profile_ / "Downloads"));
}

TEST_F(WorkbookTest, TestMemberIsAddedOnce) {
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ok("POST", "/api/settings/generate-dummy-data"),
                  (json{{"message", "Dummy data created"}, {"success", true}}));
    }
    auto row =
        db().one_text("SELECT name || '|' || notes || '|' || is_active FROM members WHERE member_code = 'T25M0001'");
    ASSERT_TRUE(row.ok()) << row.text();
    EXPECT_EQ(row.value(), "테스트교인|[AUTO_DUMMY_2025]|1");
    // Two rounds leave one member, so the second round added none.
    EXPECT_EQ(count(db(), "members"), 1);
}

}  // namespace
}  // namespace selvane::testing
