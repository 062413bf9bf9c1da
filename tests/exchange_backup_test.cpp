/*
 * Checks the backup routes against a live database in the fixture's data root. It covers the info
 * card, saving a copy into the backups folder, downloading a copy as a binary reply, and the error
 * when that folder cannot be made. Copies the program writes are reopened and read back through
 * members_in, and backup_files lists what the backups folder holds.
 */
#include <regex>
#include <set>

#include "support/exchange_support.h"
#include "store/base64.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

class BackupTest : public AppFixture {
protected:
    // Opens a copy the program wrote and returns its member names.
    std::string members_in(const fs::path& file) {
        // A copy that fails to open or to answer yields an empty string or the error text, so the
        // caller's name comparison fails and shows that text.
        auto copy = Db::open(file.string());
        EXPECT_TRUE(copy.ok()) << copy.text();
        if (!copy.ok()) return "";
        auto names = copy.value()->one_text("SELECT COALESCE(group_concat(name, ','), '') FROM members");
        return names.ok() ? names.value() : names.text();
    }
    std::set<std::string> backup_files() {
        std::set<std::string> out;
        for (auto& e : fs::directory_iterator(root_ / "backups")) out.insert(e.path().filename().string());
        return out;
    }
};

TEST_F(BackupTest, InfoReportsTheLiveFileAndRecreatesTheBackupsFolder) {
    fs::remove_all(root_ / "backups");
    json info = ok("GET", "/api/backup/info");
    EXPECT_TRUE(fs::is_directory(root_ / "backups"));
    EXPECT_EQ(info["backup_directory"], (root_ / "backups").string());
    EXPECT_EQ(info["file_path"], (root_ / "enhanced_parish_ledger.db").string());
    // The expected size is the live page count times the page size, in megabytes rounded to two
    // decimals; for example, 4096 pages of 4096 bytes give 16.00.
    double bytes = double(db().one_i64("PRAGMA page_count").value() * db().one_i64("PRAGMA page_size").value());
    EXPECT_DOUBLE_EQ(info["size_mb"].get<double>(), std::round(bytes / 1048576.0 * 100) / 100);
    // The timestamp must carry a numeric offset and may carry 3, 6 or 9 fractional digits.
    static const std::regex rfc3339(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?[+-]\d\d:\d\d)");
    EXPECT_TRUE(std::regex_match(info["last_modified"].get<std::string>(), rfc3339)) << info["last_modified"];
    // Keys in byte order, as the reply lists them.
    std::vector<std::string> keys;
    for (auto& [k, v] : info.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"backup_directory", "file_path", "last_modified", "size_mb"}));
    EXPECT_NE(ok("GET", "/api/backup/info")["last_modified"], info["last_modified"]);
}

TEST_F(BackupTest, InfoCountsTheWritesWaitingInTheLog) {
    // About 1.5 MB of notes, written after the last checkpoint: the main file has not grown yet.
    uintmax_t before = fs::file_size(root_ / "enhanced_parish_ledger.db");
    // Each note is the hex of 25000 random bytes, 50000 characters, so 30 rows add about 1.5 MB.
    // The next check confirms the main file grew by less than 1 MB, so the reported size must
    // count pages still in the log.
    for (int k = 0; k < 30; ++k)
        sql(db(), "INSERT INTO members (member_code, name, notes) VALUES ('W" + std::to_string(k) +
                      "', '기록', hex(randomblob(25000)));");
    ASSERT_LT(fs::file_size(root_ / "enhanced_parish_ledger.db"), before + 1048576u);
    double size_mb = ok("GET", "/api/backup/info")["size_mb"].get<double>();
    EXPECT_GE(size_mb, 1.4);
    EXPECT_LT(size_mb, 2.0);
    // A checkpoint moves the pages into the file, and the card's figure is then the file's size.
    sql(db(), "PRAGMA wal_checkpoint(TRUNCATE);");
    double bytes = double(fs::file_size(root_ / "enhanced_parish_ledger.db"));
    EXPECT_DOUBLE_EQ(size_mb, std::round(bytes / 1048576.0 * 100) / 100);
}

TEST_F(BackupTest, BackupMadeRightAfterWritesHoldsThem) {
    // Fresh writes sit in the write-ahead log, not yet in the main file.
    sql(db(), "INSERT INTO members (member_code, name) VALUES ('M0001', '방금입력');");
    ASSERT_GT(fs::file_size(root_ / "enhanced_parish_ledger.db-wal"), 0u);
    json saved = ok("POST", "/api/backup/save");
    EXPECT_EQ(saved["success"], true);
    EXPECT_EQ(saved["backup_directory"], (root_ / "backups").string());
    std::string name = saved["filename"];
    // The name holds the save time to the second, so two saves in the same second share a name,
    // which the next test relies on.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(backup_\d{8}_\d{6}\.db)"))) << name;
    EXPECT_EQ(saved["saved_path"], (root_ / "backups" / name).string());
    EXPECT_EQ(members_in(saved["saved_path"].get<std::string>()), "방금입력");
    // No scratch file is left beside the backup.
    EXPECT_EQ(backup_files(), std::set<std::string>{name});
}

TEST_F(BackupTest, ManualBackupsWithinOneSecondLeaveOneFile) {
    json first = ok("POST", "/api/backup/save");
    sql(db(), "INSERT INTO members (member_code, name) VALUES ('M0001', '두번째');");
    json second = ok("POST", "/api/backup/save");
    // When both saves land in one second, the second replaces the first, leaving one file with the
    // later write. Otherwise this cannot be observed and the test is skipped.
    if (first["filename"] != second["filename"]) GTEST_SKIP() << "the two saves fell into different seconds";
    EXPECT_EQ(backup_files().size(), 1u);
    EXPECT_EQ(members_in(second["saved_path"].get<std::string>()), "두번째");
}

TEST_F(BackupTest, DownloadIsAConsistentCopyAsBinaryReply) {
    sql(db(), "INSERT INTO members (member_code, name) VALUES ('M0001', '내려받기');");
    json env = envelope("GET", "/api/backup/download");
    EXPECT_TRUE(env["data"].is_null());
    EXPECT_EQ(env["content_type"], "application/octet-stream");
    auto bytes = base64_decode(env["binary_base64"].get<std::string>());
    ASSERT_TRUE(bytes.ok());
    // The decoded body must start with the 16-byte SQLite header, including its closing zero byte.
    EXPECT_EQ(bytes.value().substr(0, 16), std::string("SQLite format 3\0", 16));
    spit(root_ / "downloaded.db", bytes.value());
    EXPECT_EQ(members_in(root_ / "downloaded.db"), "내려받기");
    // Nothing of the download stays behind in the data root.
    for (auto& e : fs::directory_iterator(root_))
        EXPECT_EQ(e.path().filename().string().find(".download"), std::string::npos) << e.path();
}

TEST_F(BackupTest, BackupsFolderThatCannotBeCreatedIsTheOsError) {
    fs::remove_all(root_ / "backups");
    // A plain file where the folder should be makes both save and info fail, and the reply text is
    // the operating system's message as shown.
    spit(root_ / "backups", "not a folder");
    EXPECT_EQ(err("POST", "/api/backup/save"), "File exists (os error 17)");
    EXPECT_EQ(err("GET", "/api/backup/info"), "File exists (os error 17)");
}

}  // namespace
}  // namespace selvane::testing
