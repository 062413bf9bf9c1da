// Books that the engine finds damaged are never a dead end, and never take a
// write: books that fail the opening's check still start the program, with
// no connection, every route answers the text that points to the restore
// (the system settings screen's backup information and the restore itself
// excepted), a request that meets a damaged page ends the connection with the
// same text, a backup never keeps a copy that fails the check, and a restore
// of a sound backup brings the books back without a restart.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "exchange/snapshot.h"
#include "fuzz/replay.h"
#include "support/exchange_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

const json kWholeBook = {{"start_date", "1900-01-01"}, {"end_date", "2999-12-31"}};

enum class Damage {
    header,             // the file's header: "file is not a database"
    schema_page,        // the first page's tree, which holds the schema: "malformed" at the schema step
    donations_page,     // a page of offerings, met by the requests that read it
    free_list_reuse,    // the free-page list names three pages that still hold offerings
    cash_book_leaf,     // a leaf of the cash book
    date_index_leaf,    // a leaf of idx_donations_date, which only the date lookups read
    free_list_too_far,  // the free-page list begins past the end of the file
};

// A page of the books' file, found through the engine's page statistics.
int64_t leaf_of(Db& db, const std::string& tree) {
    auto leaf =
        db.one_i64("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno LIMIT 1", {tree});
    EXPECT_TRUE(leaf.ok()) << leaf.text();
    return leaf.ok() ? leaf.value() : 1;
}

std::string big_endian(uint32_t value) { return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)}; }

// Writes `bytes` over the file at `at`, as a disk fault would; no connection
// of this process has the file open.
void overwrite(const fs::path& file, int64_t at, const std::string& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

class DamagedBooksTest : public AppFixture {
protected:
    fs::path live() const { return root_ / kDbFileName; }

    void offerings(int count, const std::string& memo) {
        for (int n = 0; n < count; ++n)
            ASSERT_TRUE(
                call("POST", "/api/donations", nullptr,
                     {{"donation_date", "2024-04-" + std::string(n % 28 < 9 ? "0" : "") + std::to_string(n % 28 + 1)},
                      {"account_id", robust::kIncomeLeaf},
                      {"amount", 1000 + n},
                      {"memo", memo}})
                    .ok());
    }

    // The bytes that give the kind of damage to the books, and where they go.
    struct Patch {
        int64_t at = 0;
        std::string bytes;
    };
    Patch patch_for(Damage kind) {
        auto opened = Db::open(live().string());
        EXPECT_TRUE(opened.ok());
        Db& d = *opened.value();
        const int64_t size = d.page_size().value();
        auto page_at = [&](int64_t page) { return (page - 1) * size; };
        switch (kind) {
            case Damage::header:
                return {0, "not a database!!"};
            case Damage::schema_page:
                return {100, std::string(8, '\xff')};
            case Damage::donations_page:
                return {page_at(leaf_of(d, "donations")), std::string(7, '\xff')};
            case Damage::cash_book_leaf:
                return {page_at(leaf_of(d, "cash_book")), std::string(7, '\xff')};
            case Damage::date_index_leaf:
                return {page_at(leaf_of(d, "idx_donations_date")), std::string(7, '\xff')};
            case Damage::free_list_reuse: {
                // The first free-list trunk's first three leaf entries.
                const std::string head = slurp(live()).substr(32, 4);
                int64_t trunk = 0;
                for (char byte : head) trunk = trunk << 8 | uint8_t(byte);
                EXPECT_GT(trunk, 0);
                std::string leaves;
                auto pages = d.prepare(
                    "SELECT pageno FROM dbstat WHERE name = 'donations' AND pagetype = 'leaf' ORDER BY pageno LIMIT 3");
                while (pages.value().step().value()) leaves += big_endian(uint32_t(pages.value().get_i64(0).value()));
                return {page_at(trunk) + 8, leaves};
            }
            case Damage::free_list_too_far:
                return {32, big_endian(uint32_t(d.one_i64("PRAGMA page_count").value() + 1000))};
        }
        return {};
    }

    // Frees a few pages, as deleted records leave them, so that the books
    // have a free-page list.
    void free_some_pages() {
        auto opened = Db::open(live().string());
        ASSERT_TRUE(opened.ok());
        sql(*opened.value(),
            "CREATE TABLE scratch (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
            "INSERT INTO scratch SELECT randomblob(1000) FROM n; DROP TABLE scratch;");
        ASSERT_EQ(opened.value()->one_i64("PRAGMA wal_checkpoint(TRUNCATE)").value(), 0);
    }

    // Damages the closed books.
    void damage(Damage kind) {
        ASSERT_NO_FATAL_FAILURE(free_some_pages());
        const Patch patch = patch_for(kind);
        overwrite(live(), patch.at, patch.bytes);
    }

    // Damages the open books, in a process of its own; another connection's
    // write then makes every connection read the file afresh.
    void damage_while_open(Damage kind) {
        ASSERT_NO_FATAL_FAILURE(free_some_pages());
        const Patch patch = patch_for(kind);
        // Opened and read before the damage, so that it can still write.
        auto other = Db::open(live().string());
        ASSERT_TRUE(other.ok());
        ASSERT_TRUE(other.value()->one_i64("SELECT COUNT(*) FROM system_settings").ok());
        pid_t writer = fork();
        if (writer == 0) {
            int fd = ::open(live().c_str(), O_WRONLY);
            _exit(fd >= 0 &&
                          ::pwrite(fd, patch.bytes.data(), patch.bytes.size(), patch.at) == ssize_t(patch.bytes.size())
                      ? 0
                      : 1);
        }
        int status = -1;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_EQ(status, 0);
        sql(*other.value(), "INSERT INTO system_settings (setting_key, setting_value) VALUES ('k', 'v')");
    }

    // A fresh data root with books of `count` offerings and a backup of them.
    fs::path books_with_backup(int count) {
        app_.reset();
        fs::remove_all(root_);
        root_ = make_temp_dir("damaged-books");
        reopen();
        EXPECT_TRUE(robust::seed_books(*app_).ok());
        offerings(count, std::string(100, 'm'));
        return ok("POST", "/api/backup/save")["saved_path"].get<std::string>();
    }
};

TEST_F(DamagedBooksTest, EveryRouteAnswersTheRestoreTextAndASoundBackupBringsTheBooksBack) {
    struct Case {
        const char* name;
        Damage damage;
        bool running;  // damaged while the program runs on them
    };
    const Case cases[] = {
        {"damaged header", Damage::header, false},
        {"damaged schema page", Damage::schema_page, false},
        {"damaged offerings page", Damage::donations_page, false},
        {"header damaged while the program runs", Damage::header, true},
        {"offerings page damaged while the program runs", Damage::donations_page, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path saved = books_with_backup(60);
        const json backed_up = book_figures();
        ASSERT_NO_FATAL_FAILURE(offerings(5, "taken back by the restore"));

        if (c.running) {
            ASSERT_NO_FATAL_FAILURE(damage_while_open(c.damage));
            // The first request that meets the damage ends the connection.
            EXPECT_EQ(err("GET", "/api/donations", kWholeBook), kDamagedBooks);
        } else {
            app_.reset();
            ASSERT_NO_FATAL_FAILURE(damage(c.damage));
            ASSERT_NO_FATAL_FAILURE(reopen());
        }
        EXPECT_EQ(app_->db, nullptr);
        const std::string damaged = slurp(live());

        for (std::string key : route_keys()) {
            const std::string method = key.substr(0, key.find(' '));
            std::string path = key.substr(key.find(' ') + 1);
            if (size_t at = path.find("{id}"); at != std::string::npos) path.replace(at, 4, "1");
            SCOPED_TRACE(key);
            if (key == "POST /api/backup/restore") continue;  // below
            if (key == "GET /api/backup/info") {
                const json info = ok(method, path);
                EXPECT_EQ(info["file_path"], live().string());
                EXPECT_GT(info["size_mb"].get<double>(), 0.0);
                continue;
            }
            EXPECT_EQ(err(method, path), kDamagedBooks);
        }

        const json restored = ok("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(saved)));
        EXPECT_EQ(restored["success"], true);
        ASSERT_NE(app_->db, nullptr);
        EXPECT_TRUE(db().quick_check().sound());
        EXPECT_EQ(book_figures(), backed_up);
        // The safety copy holds the replaced books as they lay on the disk
        // (books the program ran on took in their log when it let go of them).
        const std::string safety = slurp(restored["backup_file"].get<std::string>());
        // (of books whose first page cannot be read: written over as a file).
        if (!c.running && c.damage == Damage::header) EXPECT_TRUE(safety == damaged);
        if (c.running && c.damage == Damage::header) EXPECT_EQ(safety.substr(0, 16), "not a database!!");
        // And the books take new work.
        ASSERT_NO_FATAL_FAILURE(offerings(1, "after the restore"));
        EXPECT_EQ(ok("GET", "/api/maintenance/consistency")["ok"], true);
        if (HasFailure()) break;
    }
}

// Damage that the engine's check finds, wherever it lies, leaves the books
// without a connection: no write is taken (the engine would hand out pages
// that still hold offerings as free ones), the file stays as it was, so that
// every older offering is in the safety copy, no backup is answered saved,
// and a restore gives the backup's figures.
TEST_F(DamagedBooksTest, BooksThatFailTheCheckTakeNoWriteAndARestoreGivesTheBackupsFigures) {
    const Damage kinds[] = {Damage::free_list_reuse, Damage::cash_book_leaf, Damage::date_index_leaf,
                            Damage::free_list_too_far};
    const json gift = {{"donation_date", "2024-05-05"}, {"account_id", robust::kIncomeLeaf}, {"amount", 5000}};
    for (Damage kind : kinds) {
        SCOPED_TRACE(int(kind));
        const fs::path saved = books_with_backup(400);
        const json backed_up = book_figures();
        ASSERT_NO_FATAL_FAILURE(offerings(3, "after the backup"));
        const int64_t older = count(db(), "donations");
        app_.reset();
        ASSERT_NO_FATAL_FAILURE(damage(kind));
        {
            auto check = Db::open(live().string());
            ASSERT_FALSE(check.value()->quick_check().sound());
        }
        const std::string damaged = slurp(live());

        ASSERT_NO_FATAL_FAILURE(reopen());
        EXPECT_EQ(app_->db, nullptr);
        for (int n = 0; n < 3; ++n) EXPECT_EQ(err("POST", "/api/donations", nullptr, gift), kDamagedBooks);
        EXPECT_EQ(err("GET", "/api/donations", kWholeBook), kDamagedBooks);
        EXPECT_EQ(err("GET", "/api/cashbook", kWholeBook), kDamagedBooks);
        EXPECT_EQ(err("POST", "/api/backup/save"), kDamagedBooks);
        EXPECT_TRUE(slurp(live()) == damaged);

        const json restored = ok("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(saved)));
        ASSERT_NE(app_->db, nullptr);
        EXPECT_EQ(book_figures(), backed_up);
        // The replaced books, with every offering they held, are in the safety copy.
        auto safety = Db::open(restored["backup_file"].get<std::string>());
        auto kept = safety.value()->one_i64("SELECT COUNT(*) FROM donations NOT INDEXED");
        EXPECT_EQ(kept.ok() ? kept.value() : -1, older) << (kept.ok() ? "" : kept.text());
        if (HasFailure()) break;
    }
}

// A backup checks the copy it made: of books damaged while the program runs
// on them, before any request meets the damage, none is answered saved and
// none is left in the backups folder.
TEST_F(DamagedBooksTest, ABackupThatFailsTheCheckIsRefusedAndNotKept) {
    const Damage kinds[] = {Damage::free_list_reuse, Damage::cash_book_leaf, Damage::date_index_leaf,
                            Damage::free_list_too_far};
    for (Damage kind : kinds) {
        SCOPED_TRACE(int(kind));
        const fs::path saved = books_with_backup(400);
        const std::string sound = slurp(saved);
        ASSERT_NO_FATAL_FAILURE(damage_while_open(kind));
        EXPECT_EQ(err("POST", "/api/backup/save"), kUnsoundCopyText);
        size_t backups = 0;
        for (const auto& entry : fs::directory_iterator(saved.parent_path())) {
            const std::string name = entry.path().filename().string();
            backups += name.rfind("backup_", 0) == 0 && entry.path().extension() == ".db";
        }
        EXPECT_EQ(backups, 1u);
        // A backup made within the same second as the refused one stays as it was.
        EXPECT_TRUE(slurp(saved) == sound);
        if (HasFailure()) break;
    }
}

// Damage met during a version 3.1 import is that of the file that holds it:
// met on the live books it ends their connection with the damaged-books
// text, as any other damage met while the program runs, and the next entry
// is refused; met in the upload it is refused in the upload's own words, and
// the books stay as they were and take the next entry.
TEST_F(DamagedBooksTest, DamageMetDuringAnImportIsThatOfTheFileThatHoldsIt) {
    const fs::path dir = make_temp_dir("import-damage");
    make_v31(dir / "sound.db");
    // A page of the upload's offerings overwritten, which its check finds.
    const std::string damaged_page = [&] {
        const fs::path p = dir / "page.db";
        make_v31(p);
        auto opened = Db::open(p.string());
        const int64_t at = (leaf_of(*opened.value(), "donations") - 1) * opened.value()->page_size().value();
        opened.value().reset();
        overwrite(p, at, std::string(7, '\xff'));
        return slurp(p);
    }();
    const std::string refused = "The uploaded file is damaged or is not this program's books: ";
    struct Case {
        const char* name;
        bool live_damaged;
        std::string upload;
        std::string answer;  // the whole answer, or (when the upload is damaged) how it begins
    };
    const Case cases[] = {
        {"books damaged while the program runs, a sound upload", true, slurp(dir / "sound.db"), kDamagedBooks},
        {"sound books, damage in the upload that only the copy meets", false,
         v31_with_an_index_naming_a_missing_row(dir / "index.db"), refused + "database disk image is malformed"},
        {"sound books, damage in the upload that its check finds", false, damaged_page, refused},
    };
    fs::remove_all(dir);
    const json gift = {{"donation_date", "2024-05-05"}, {"account_id", robust::kIncomeLeaf}, {"amount", 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)books_with_backup(400);
        const std::string before = fingerprint(db());
        if (c.live_damaged) {
            ASSERT_NO_FATAL_FAILURE(damage_while_open(Damage::cash_book_leaf));
        }

        const std::string answer = err("POST", "/api/backup/import-v31", nullptr, nullptr, upload(c.upload));
        if (c.live_damaged) {
            EXPECT_EQ(answer, c.answer);
            EXPECT_EQ(app_->db, nullptr);
            EXPECT_EQ(err("POST", "/api/donations", nullptr, gift), kDamagedBooks);
            EXPECT_EQ(err("POST", "/api/members", nullptr, {{"name", "after the import"}}), kDamagedBooks);
        } else {
            EXPECT_EQ(answer.substr(0, c.answer.size()), c.answer);
            ASSERT_NE(app_->db, nullptr);
            EXPECT_EQ(fingerprint(db()), before);
            const int64_t offerings = count(db(), "donations");
            EXPECT_TRUE(call("POST", "/api/donations", nullptr, gift).ok());
            EXPECT_EQ(count(db(), "donations"), offerings + 1);
        }
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace selvane::testing
