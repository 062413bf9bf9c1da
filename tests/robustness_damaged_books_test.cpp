// Books that the engine finds damaged are never a dead end: books it cannot
// open at all still start the program, every route answers the text that
// points to the restore (the system settings screen's backup information and
// the restore itself excepted), a request that meets a damaged page answers
// the same text, and a restore of a sound backup brings the books back
// without a restart.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "fuzz/replay.h"
#include "support/exchange_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

const json kWholeBook = {{"start_date", "1900-01-01"}, {"end_date", "2999-12-31"}};

enum class Damage {
    header,          // the file's header: "file is not a database"
    schema_page,     // the first page's tree, which holds the schema: "malformed" at the schema step
    donations_page,  // a page of offerings, met by the requests that read it
};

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

    // The figures a restore must bring back.
    json figures() {
        return {{"donations", ok("GET", "/api/donations/count", kWholeBook)},
                {"expenses", ok("GET", "/api/expenses/count", kWholeBook)},
                {"cash", ok("GET", "/api/cashbook/summary", kWholeBook)},
                {"consistency", ok("GET", "/api/maintenance/consistency")}};
    }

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

    // Damages the header of the open books, as another program would, in a
    // process of its own (closing a descriptor of the file here would drop
    // this process's locks on it); another connection's write then makes the
    // program read the file afresh.
    void damage_while_open() {
        auto other = Db::open(live().string());
        ASSERT_TRUE(other.ok());
        ASSERT_EQ(other.value()->one_i64("PRAGMA wal_checkpoint(TRUNCATE)").value(), 0);
        pid_t writer = fork();
        if (writer == 0) {
            int fd = ::open(live().c_str(), O_WRONLY);
            _exit(fd >= 0 && ::pwrite(fd, "not a database!!", 16, 0) == 16 ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_EQ(status, 0);
        sql(*other.value(), "INSERT INTO system_settings (setting_key, setting_value) VALUES ('k', 'v')");
    }

    // Damages the closed books.
    void damage(Damage kind) {
        int64_t page = 1, size = 4096;
        if (kind == Damage::donations_page) {
            auto db = Db::open(live().string());
            ASSERT_TRUE(db.ok());
            auto leaf = db.value()->one_i64(
                "SELECT pageno FROM dbstat WHERE name = 'donations' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1");
            ASSERT_TRUE(leaf.ok()) << leaf.text();
            page = leaf.value();
            size = db.value()->page_size().value();
        }
        switch (kind) {
            case Damage::header:
                overwrite(live(), 0, "not a database!!");
                break;
            case Damage::schema_page:
                overwrite(live(), 100, std::string(8, '\xff'));
                break;
            case Damage::donations_page:
                overwrite(live(), (page - 1) * size, std::string(7, '\xff'));
                break;
        }
    }
};

TEST_F(DamagedBooksTest, EveryRouteAnswersTheRestoreTextAndASoundBackupBringsTheBooksBack) {
    struct Case {
        const char* name;
        Damage damage;
        bool opens;    // whether the books still open, damage and all
        bool running;  // damaged while the program runs on them
    };
    const Case cases[] = {
        {"damaged header", Damage::header, false, false},
        {"damaged schema page", Damage::schema_page, false, false},
        {"damaged offerings page", Damage::donations_page, true, false},
        {"header damaged while the program runs", Damage::header, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.reset();
        fs::remove_all(root_);
        root_ = make_temp_dir("damaged-books");
        reopen();
        ASSERT_TRUE(robust::seed_books(*app_).ok());
        ASSERT_NO_FATAL_FAILURE(offerings(60, std::string(100, 'm')));
        const fs::path saved = ok("POST", "/api/backup/save")["saved_path"].get<std::string>();
        const json backed_up = figures();
        ASSERT_NO_FATAL_FAILURE(offerings(5, "taken back by the restore"));

        if (c.running) {
            ASSERT_NO_FATAL_FAILURE(damage_while_open());
            EXPECT_EQ(err("GET", "/api/members"), kDamagedBooks);
        } else {
            app_.reset();
            ASSERT_NO_FATAL_FAILURE(damage(c.damage));
            ASSERT_NO_FATAL_FAILURE(reopen());
        }
        const std::string damaged = slurp(live());
        EXPECT_EQ(app_->db != nullptr, c.opens);

        if (c.running) {
            EXPECT_EQ(err("GET", "/api/donations", kWholeBook), kDamagedBooks);
        } else if (c.opens) {
            // Only what reads the damaged page meets it.
            EXPECT_EQ(err("GET", "/api/donations", kWholeBook), kDamagedBooks);
            EXPECT_TRUE(call("GET", "/api/members").ok());
        } else {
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
        }

        const json restored = ok("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(saved)));
        EXPECT_EQ(restored["success"], true);
        ASSERT_NE(app_->db, nullptr);
        EXPECT_EQ(db().quick_check().value(), std::optional<std::string>("ok"));
        EXPECT_EQ(figures(), backed_up);
        // The safety copy holds the replaced books as they lay on the disk
        // (books the program ran on took in their log when it let go of them).
        const std::string safety = slurp(restored["backup_file"].get<std::string>());
        if (!c.opens) EXPECT_TRUE(safety == damaged);
        if (c.running) EXPECT_EQ(safety.substr(0, 16), "not a database!!");
        // And the books take new work.
        ASSERT_NO_FATAL_FAILURE(offerings(1, "after the restore"));
        EXPECT_EQ(ok("GET", "/api/maintenance/consistency")["ok"], true);
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace selvane::testing
