// Books that the engine finds damaged are never a dead end: books it cannot
// open at all still start the program, every route answers the text that
// points to the restore (the system settings screen's backup information and
// the restore itself excepted), a request that meets a damaged page answers
// the same text, and a restore of a sound backup brings the books back
// without a restart.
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
            ASSERT_TRUE(call("POST", "/api/donations", nullptr,
                             {{"donation_date", "2024-04-" + std::string(n % 28 < 9 ? "0" : "") +
                                                    std::to_string(n % 28 + 1)},
                              {"account_id", robust::kIncomeLeaf},
                              {"amount", 1000 + n},
                              {"memo", memo}})
                            .ok());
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
        bool opens;  // whether the books still open, damage and all
    };
    const Case cases[] = {
        {"damaged header", Damage::header, false},
        {"damaged schema page", Damage::schema_page, false},
        {"damaged offerings page", Damage::donations_page, true},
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

        app_.reset();
        ASSERT_NO_FATAL_FAILURE(damage(c.damage));
        const std::string damaged = slurp(live());
        ASSERT_NO_FATAL_FAILURE(reopen());
        EXPECT_EQ(app_->db != nullptr, c.opens);

        if (c.opens) {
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
        // The safety copy holds the replaced books as they lay on the disk.
        if (!c.opens) EXPECT_EQ(slurp(restored["backup_file"].get<std::string>()), damaged);
        // And the books take new work.
        ASSERT_NO_FATAL_FAILURE(offerings(1, "after the restore"));
        EXPECT_EQ(ok("GET", "/api/maintenance/consistency")["ok"], true);
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace selvane::testing
