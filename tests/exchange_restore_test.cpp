#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <thread>
#include <set>

#include "support/exchange_support.h"
#include "store/base64.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

class RestoreTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        seed_books(db());
    }
    // The program still answers requests and can write.
    void expect_working() {
        EXPECT_TRUE(call("GET", "/api/backup/info").ok());
        auto n = db().one_i64("SELECT COUNT(*) FROM account_structure");
        EXPECT_TRUE(n.ok()) << n.text();
    }
    std::string backup_bytes() {
        json saved = ok("POST", "/api/backup/save");
        return slurp(saved["saved_path"].get<std::string>());
    }
    // Files in the data root besides the live database and its folders.
    std::vector<std::string> leftovers() {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(root_)) {
            std::string n = e.path().filename().string();
            if (n.rfind("enhanced_parish_ledger.db", 0) == 0 && n.find("before-restore") == std::string::npos) continue;
            if (e.is_directory()) continue;
            out.push_back(n);
        }
        return out;
    }
};

TEST_F(RestoreTest, RoundTripBringsBackTheBackedUpBooks) {
    std::string saved = backup_bytes();
    std::string before = fingerprint(db());
    json period_before = ok("GET", "/api/settings/data-period");
    sql(db(), "DELETE FROM donations; INSERT INTO members (member_code, name) VALUES ('M0003', '나중교인');");
    json r = ok("POST", "/api/backup/restore", nullptr, nullptr, upload(saved));
    EXPECT_EQ(r["message"], "Database restored");
    EXPECT_EQ(r["success"], true);
    EXPECT_EQ(r["data_period"]["counts"], period_before["counts"]);
    EXPECT_EQ(r["data_period"], ok("GET", "/api/settings/data-period"));
    EXPECT_EQ(fingerprint(db()), before);
    // The safety copy holds the books as they were just before the restore.
    std::string safety = r["backup_file"];
    EXPECT_TRUE(std::regex_search(safety, std::regex(R"(/backups/backup_before_restore_\d{8}_\d{6}(_\d+)?\.db$)")));
    auto copy = Db::open(safety);
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(count(*copy.value(), "members"), 3);
    EXPECT_EQ(count(*copy.value(), "donations"), 0);
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    // The new connection serves later requests and survives a restart.
    expect_working();
    reopen();
    EXPECT_EQ(fingerprint(db()), before);
}

// Another copy of the program is in the middle of a write when the restore
// begins: the restore waits for it, and the safety copy holds that write.
TEST_F(RestoreTest, SafetyCopyHoldsTheWriteAnotherCopyWasMaking) {
    std::string saved = backup_bytes();
    std::string before = fingerprint(db());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((root_ / "enhanced_parish_ledger.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO members (member_code, name) VALUES ('M0009', '다른복사본');",
                     nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(other);
    std::atomic<bool> started{false};
    int commit_rc = -1;
    std::thread committer([&] {
        while (!started) std::this_thread::yield();
        // Well inside the five seconds a writer waits for a lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        commit_rc = sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    started = true;
    auto r = call("POST", "/api/backup/restore", nullptr, nullptr, upload(saved));
    committer.join();
    sqlite3_close(other);
    EXPECT_EQ(commit_rc, SQLITE_OK);
    ASSERT_TRUE(r.ok()) << r.text();
    EXPECT_EQ(fingerprint(db()), before);
    auto copy = Db::open(r.value()["backup_file"].get<std::string>());
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(count(*copy.value(), "members WHERE name = '다른복사본'"), 1);
}

TEST_F(RestoreTest, BadUploadsChangeNothing) {
    struct Case {
        const char* what;
        json files;
        std::string error;
    };
    std::string garbage(9000, 'x');
    const Case cases[] = {
        {"no file", json::array(), "No database file uploaded"},
        {"no files key", nullptr, "No database file uploaded"},
        {"invalid base64", json::array({json{{"filename", "a.db"}, {"content_base64", "@@@@"}}}),
         base64_decode("@@@@").text()},
        {"garbage", upload(garbage), "file is not a database"},
        {"empty upload", upload(""), "The uploaded database is empty"},
    };
    const std::string before = fingerprint(db());
    const std::string live_bytes_before = slurp(root_ / "enhanced_parish_ledger.db");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(err("POST", "/api/backup/restore", nullptr, nullptr, c.files), c.error);
        EXPECT_EQ(fingerprint(db()), before);
        EXPECT_FALSE(fs::exists(root_ / "uploaded_restore.db"));
        expect_working();
    }
    EXPECT_EQ(slurp(root_ / "enhanced_parish_ledger.db"), live_bytes_before);
    // Refused uploads make no safety copies.
    EXPECT_FALSE(fs::exists(root_ / "backups") && !fs::is_empty(root_ / "backups"));
}

// SQL that turns a backup of these books into a hostile or foreign file.
struct Tampering {
    const char* what;
    const char* sql;
    std::string error;
};

TEST_F(RestoreTest, UploadsThatAreNotThisProgramsOwnBooksAreRefused) {
    const std::string saved = backup_bytes();
    const Tampering cases[] = {
        {"a browser history",
         "DROP TABLE account_structure; DROP TABLE members; DROP TABLE donations; DROP TABLE expenses; "
         "DROP TABLE journal_entries; DROP TABLE journal_details; CREATE TABLE moz_places (id INTEGER PRIMARY KEY, "
         "url TEXT); INSERT INTO moz_places (url) VALUES ('https://example.org/');",
         "The uploaded database is not this program's books: the table account_structure is missing"},
        {"books without offerings", "DROP TABLE donations;",
         "The uploaded database is not this program's books: the table donations is missing"},
        {"a trigger that swallows every new offering",
         "CREATE TRIGGER keep_out BEFORE INSERT ON donations BEGIN SELECT RAISE(IGNORE); END;",
         "The uploaded database contains the trigger keep_out, which this program never creates"},
        {"a trigger that zeroes every amount",
         "CREATE TRIGGER zero_amount AFTER INSERT ON donations BEGIN UPDATE donations SET amount = 0 "
         "WHERE id = NEW.id; END;",
         "The uploaded database contains the trigger zero_amount, which this program never creates"},
        {"a view", "CREATE VIEW everything AS SELECT * FROM donations;",
         "The uploaded database contains the view everything, which this program never creates"},
        // A real file of the books whose members table the schema set-up
        // cannot index: the set-up runs on the upload alone.
        {"members without family_head_id",
         "DROP TABLE members; CREATE TABLE members (id INTEGER PRIMARY KEY, member_code TEXT, name TEXT);",
         "no such column: family_head_id"},
    };
    const std::string before = fingerprint(db());
    const std::string live_bytes_before = slurp(root_ / "enhanced_parish_ledger.db");
    fs::path work = make_temp_dir("tampered");
    for (const Tampering& t : cases) {
        SCOPED_TRACE(t.what);
        fs::path file = work / "tampered.db";
        spit(file, saved);
        {
            auto tampered = Db::open(file.string());
            ASSERT_TRUE(tampered.ok());
            sql(*tampered.value(), t.sql);
        }
        fs::remove_all(root_ / "backups");
        EXPECT_EQ(err("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(file))), t.error);
        EXPECT_EQ(fingerprint(db()), before);
        EXPECT_FALSE(fs::exists(root_ / "backups") && !fs::is_empty(root_ / "backups"));
        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
        expect_working();
    }
    EXPECT_EQ(slurp(root_ / "enhanced_parish_ledger.db"), live_bytes_before);
    reopen();
    EXPECT_EQ(fingerprint(db()), before);
    fs::remove_all(work);
}

// Triggers and views already in the live file (an older build let them in)
// are dropped by a reset and by an import, which then fill the books in full.
TEST_F(RestoreTest, ResetAndImportDropForeignTriggersOfTheLiveBooks) {
    const char kTriggers[] =
        "CREATE TRIGGER keep_out BEFORE INSERT ON donations BEGIN SELECT RAISE(IGNORE); END;"
        "CREATE TRIGGER zero_amount AFTER INSERT ON expenses BEGIN UPDATE expenses SET amount = 0 WHERE id = NEW.id; "
        "END;"
        "CREATE VIEW everything AS SELECT * FROM donations;";
    fs::path v31 = root_ / "v31.db";
    make_v31(v31);
    const std::string v31_bytes = slurp(v31);
    fs::remove(v31);
    struct Case {
        const char* what;
        json files;
        const char* path;
    };
    const Case cases[] = {{"reset", nullptr, "/api/backup/reset-clean"},
                          {"import", upload(v31_bytes), "/api/backup/import-v31"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sql(db(), kTriggers);
        ok("POST", c.path, nullptr, nullptr, c.files);
        EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('trigger', 'view')").value(), 0);
        sql(db(),
            "INSERT INTO donations (donation_date, account_id, amount) VALUES ('2025-01-05', 11, 1000);"
            "INSERT INTO expenses (expense_date, account_id, amount, description) VALUES ('2025-01-06', 12, 500, "
            "'x');");
        EXPECT_EQ(db().one_f64("SELECT amount FROM donations ORDER BY id DESC LIMIT 1").value(), 1000);
        EXPECT_EQ(db().one_f64("SELECT amount FROM expenses ORDER BY id DESC LIMIT 1").value(), 500);
    }
    EXPECT_EQ(count(db(), "donations"), 4);  // the three imported and the new one
}

// The UI reads the chosen file with read_file_as_base64 and uploads it. A
// data folder copied while the program ran keeps committed work in the -wal
// beside the file; the restore brings back all of it.
TEST_F(RestoreTest, RestoreFromACopiedDataFolderKeepsTheCopiedLog) {
    sql(db(),
        "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 299) "
        "INSERT INTO donations (donation_date, account_id, amount) SELECT '2024-04-07', 1, k * 100 FROM n;");
    ASSERT_EQ(count(db(), "donations"), 300);
    fs::path copy = make_temp_dir("copied-folder");
    const fs::path live = root_ / "enhanced_parish_ledger.db";
    ASSERT_TRUE(fs::exists(live.string() + "-wal"));
    fs::copy_file(live, copy / live.filename());
    fs::copy_file(live.string() + "-wal", copy / (live.filename().string() + "-wal"));
    const std::string wal_before = slurp(copy / (live.filename().string() + "-wal"));
    const std::string chosen = (copy / live.filename()).string();
    ok("POST", "/api/backup/reset-clean");
    ASSERT_EQ(count(db(), "donations"), 0);

    auto read = command("read_file_as_base64", json{{"path", chosen}});
    ASSERT_TRUE(read.ok()) << read.text();
    json picked = json::parse(read.value());
    EXPECT_EQ(picked[0], "enhanced_parish_ledger.db");
    json files = json::array({json{{"filename", picked[0]}, {"content_base64", picked[1]}}});
    ok("POST", "/api/backup/restore", nullptr, nullptr, files);
    EXPECT_EQ(count(db(), "donations"), 300);
    EXPECT_EQ(count(db(), "members"), 2);
    // The chosen files are left as they were.
    EXPECT_EQ(slurp(copy / (live.filename().string() + "-wal")), wal_before);
    EXPECT_FALSE(fs::exists(chosen + "-shm"));
    fs::remove_all(copy);
}

TEST_F(RestoreTest, HugeOrSparseFilesAreRefusedWithAText) {
    fs::path dir = make_temp_dir("sparse");
    struct Case {
        const char* name;
        off_t size;
        bool log_beside;  // refused before anything is copied, file and log together
        std::string error;
    };
    const Case cases[] = {
        {"sparse.db", off_t(8) << 30, false, "The file is too large to read: 8192 MiB (the limit is 512 MiB)"},
        {"just-over.db", (off_t(512) << 20) + 1, false,
         "The file is too large to read: 513 MiB (the limit is 512 MiB)"},
        {"with-log.db", off_t(8) << 30, true, "The file is too large to read: 8193 MiB (the limit is 512 MiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path p = dir / c.name;
        spit(p, "");
        ASSERT_EQ(::truncate(p.c_str(), c.size), 0);
        if (c.log_beside) spit(p.string() + "-wal", std::string(32, 'w'));
        auto r = command("read_file_as_base64", json{{"path", p.string()}});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.text(), c.error);
    }
    fs::remove_all(dir);
}

// Scratch files of killed backups, downloads and saves carry the process id;
// a start removes those whose process is gone and leaves every other file.
TEST_F(RestoreTest, StartRemovesScratchFilesOfProcessesThatAreGone) {
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone), alive = std::to_string(getppid());
    fs::create_directories(root_ / "backups");
    fs::create_directories(root_ / "exports");
    fs::create_directories(root_ / "photos");
    fs::create_directories(root_ / "seals");
    const std::vector<fs::path> stale = {
        root_ / "backups" / (".snapshot-" + dead + "-0"),
        root_ / "backups" / (".snapshot-" + dead + "-0-journal"),
        root_ / (".download-" + dead + "-3"),
        root_ / (".download-" + dead + "-3-wal"),
        root_ / "exports" / (".part-" + dead + "-1"),
        root_ / "photos" / (".part-" + dead + "-2"),
        root_ / "seals" / (".part-" + dead + "-4"),
    };
    const std::vector<fs::path> kept = {
        root_ / "backups" / (".snapshot-" + alive + "-0"),
        root_ / "backups" / "backup_20240101_000000.db",
        root_ / ".snapshot-notes",
        root_ / "photos.snapshot-1-1",
        root_ / "photos" / (".part-" + alive + "-2"),
        root_ / "photos" / "member_1.jpg",
    };
    for (const fs::path& p : stale) spit(p, "x");
    for (const fs::path& p : kept) spit(p, "x");
    reopen();
    for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

// The engine copies the upload's pages into the live log-mode file, which
// needs equal page sizes: an upload of another page size is rebuilt first.
// Journal modes and auto-vacuum of the upload restore as well.
TEST_F(RestoreTest, UploadsOfOtherPageSizesAndModesRestore) {
    const struct {
        const char* what;
        const char* shape;  // run on a copy of a backup
    } cases[] = {
        {"512-byte pages", "PRAGMA journal_mode=DELETE; PRAGMA page_size=512; VACUUM;"},
        {"1024-byte pages", "PRAGMA journal_mode=DELETE; PRAGMA page_size=1024; VACUUM;"},
        {"65536-byte pages in write-ahead mode",
         "PRAGMA journal_mode=DELETE; PRAGMA page_size=65536; VACUUM; PRAGMA journal_mode=WAL;"},
        {"a truncated rollback journal", "PRAGMA journal_mode=TRUNCATE;"},
        {"full auto-vacuum", "PRAGMA journal_mode=DELETE; PRAGMA auto_vacuum=FULL; VACUUM;"},
        {"incremental auto-vacuum with 2048-byte pages",
         "PRAGMA journal_mode=DELETE; PRAGMA auto_vacuum=INCREMENTAL; PRAGMA page_size=2048; VACUUM;"},
    };
    const std::string before = fingerprint(db());
    const std::string saved = backup_bytes();
    fs::path dir = make_temp_dir("page-size");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path file = dir / "shaped.db";
        for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + side);
        spit(file, saved);
        {
            auto other = Db::open(file.string());
            ASSERT_TRUE(other.ok());
            sql(*other.value(), c.shape);
            // The file alone, as a copy would upload it.
            ASSERT_TRUE(other.value()->exec("PRAGMA wal_checkpoint(TRUNCATE)").ok());
        }
        sql(db(), "DELETE FROM members;");
        ok("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(file)));
        EXPECT_EQ(fingerprint(db()), before);
        EXPECT_EQ(db().one_i64("PRAGMA page_size").value(), 4096);
        EXPECT_EQ(db().quick_check().value(), std::optional<std::string>("ok"));
        reopen();
        EXPECT_EQ(fingerprint(db()), before);
    }
    fs::remove_all(dir);
}

TEST_F(RestoreTest, OlderFileGainsTheCurrentSchema) {
    fs::path old = root_ / "v31.db";
    make_v31(old, V31Shape{.photo_path = false, .resident_number = false, .cash_book = false, .budget_plan = false});
    json r = ok("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(old)));
    EXPECT_EQ(r["success"], true);
    EXPECT_EQ(count(db(), "members"), 2);
    EXPECT_EQ(count(db(), "cash_book"), 0);
    EXPECT_EQ(count(db(), "donation_receipts"), 0);
    auto cols = db().one_i64(
        "SELECT COUNT(*) FROM pragma_table_info('members') WHERE name IN ('photo_path', 'resident_number')");
    ASSERT_TRUE(cols.ok());
    EXPECT_EQ(cols.value(), 2);
}

TEST_F(RestoreTest, StaleSideFilesOfTheUploadNameAreDropped) {
    std::string saved = backup_bytes();
    // A journal left beside the upload's name must not be played into it.
    spit(root_ / "uploaded_restore.db-journal", std::string(4096, '\x7f'));
    spit(root_ / "uploaded_restore.db-wal", std::string(4096, '\x01'));
    ok("POST", "/api/backup/restore", nullptr, nullptr, upload(saved));
    EXPECT_EQ(count(db(), "members"), 2);
    EXPECT_FALSE(fs::exists(root_ / "uploaded_restore.db-journal"));
    EXPECT_FALSE(fs::exists(root_ / "uploaded_restore.db-wal"));
}

TEST_F(RestoreTest, SafetyCopyThatCannotBeMadeStopsTheRestore) {
    std::string saved = backup_bytes();
    sql(db(), "INSERT INTO members (member_code, name) VALUES ('M0003', '지킬교인');");
    const std::string before = fingerprint(db());
    fs::remove_all(root_ / "backups");
    spit(root_ / "backups", "");
    EXPECT_EQ(err("POST", "/api/backup/restore", nullptr, nullptr, upload(saved)), "File exists (os error 17)");
    EXPECT_EQ(err("POST", "/api/backup/reset-clean"), "File exists (os error 17)");
    EXPECT_EQ(fingerprint(db()), before);
    EXPECT_FALSE(fs::exists(root_ / "uploaded_restore.db"));
}

TEST_F(RestoreTest, BackupsFolderOnAnotherFileSystemGetsACopy) {
    // The previous file cannot be moved across file systems; a snapshot is
    // copied there instead, and nothing stays beside the live file.
    struct stat a, b;
    fs::path elsewhere = "/dev/shm/selvane-restore-" + std::to_string(getpid());
    if (stat("/dev/shm", &a) != 0 || stat(root_.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    fs::create_directories(elsewhere);
    fs::remove_all(root_ / "backups");
    fs::create_directory_symlink(elsewhere, root_ / "backups");
    std::string saved = backup_bytes();
    sql(db(), "INSERT INTO members (member_code, name) VALUES ('M0003', '옮길수없음');");
    json r = ok("POST", "/api/backup/restore", nullptr, nullptr, upload(saved));
    EXPECT_EQ(count(db(), "members"), 2);
    auto copy = Db::open(r["backup_file"].get<std::string>());
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(count(*copy.value(), "members"), 3);
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    fs::remove_all(elsewhere);
}

TEST_F(RestoreTest, ResetKeepsAccountsAndProfileAndRestartsIds) {
    sql(db(),
        "INSERT INTO account_structure (id, account_code, account_name, account_type, gwan_code, level) "
        "VALUES (9, '900000', '폐지', 'expense', '90', 1); DELETE FROM account_structure WHERE id = 9;");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        json r = ok("POST", "/api/backup/reset-clean");
        EXPECT_EQ(r["message"], "DB를 기본 상태로 초기화했습니다.");
        EXPECT_EQ(r["success"], true);
        EXPECT_EQ(r["after_counts"],
                  (json{{"cash_book", 0}, {"donations", 0}, {"expenses", 0}, {"journal_entries", 0}, {"members", 0}}));
        EXPECT_EQ(r["data_period"], ok("GET", "/api/settings/data-period"));
        EXPECT_TRUE(fs::exists(r["backup_file"].get<std::string>()));
        for (const char* t : {"journal_details", "member_annual_donations", "donation_receipts", "budget_plan"})
            EXPECT_EQ(count(db(), t), 0) << t;
        EXPECT_EQ(count(db(), "account_structure"), 2);
        EXPECT_EQ(count(db(), "system_settings"), 1);
        auto name = db().one_text("SELECT setting_value FROM church_settings WHERE setting_key = 'church_name'");
        ASSERT_TRUE(name.ok());
        EXPECT_EQ(name.value(), "은혜교회");
        sql(db(),
            "INSERT INTO members (member_code, name) VALUES ('M0001', '새교인');"
            "INSERT INTO donations (donation_date, account_id, amount) VALUES ('2025-01-05', 1, 1000);"
            "INSERT INTO expenses (expense_date, account_id, amount, description) VALUES ('2025-01-06', 2, 500, 'x');");
        EXPECT_EQ(db().one_i64("SELECT MAX(id) FROM members").value(), 1);
        EXPECT_EQ(db().one_i64("SELECT MAX(id) FROM donations").value(), 1);
        EXPECT_EQ(db().one_i64("SELECT MAX(id) FROM expenses").value(), 1);
    }
    // The chart of accounts keeps its counter: a new account comes after the
    // highest id ever used.
    sql(db(),
        "INSERT INTO account_structure (account_code, account_name, account_type, gwan_code, level) "
        "VALUES ('600000', '새계정', 'expense', '60', 1);");
    EXPECT_EQ(db().last_insert_rowid(), 10);
}

TEST_F(RestoreTest, SafetyCopiesWithinOneSecondAreAllKept) {
    json a = ok("POST", "/api/backup/reset-clean");
    json b = ok("POST", "/api/backup/reset-clean");
    json c = ok("POST", "/api/backup/reset-clean");
    std::set<std::string> files{a["backup_file"], b["backup_file"], c["backup_file"]};
    EXPECT_EQ(files.size(), 3u);
    for (const std::string& f : files) EXPECT_TRUE(fs::exists(f)) << f;
    // The first still holds the books as they were before any reset.
    auto first = Db::open(a["backup_file"].get<std::string>());
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(count(*first.value(), "members"), 2);
}

}  // namespace
}  // namespace selvane::testing
