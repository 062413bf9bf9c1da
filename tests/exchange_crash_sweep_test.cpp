// Restore, reset and import against real bridge processes: a process killed
// at any one of their file operations leaves books that start and are whole,
// either the old ones or the new ones; and a second copy of the program on
// the same data root keeps every write it acknowledged.
#include <sys/wait.h>

#include <set>

#include "support/bridge_support.h"
#include "support/exchange_support.h"
#include "store/os_files.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

const char kSeedAccounts[] = R"SQL(
INSERT INTO account_structure (id, account_code, account_name, account_type, gwan_code, hang_code, mok_code, level, parent_id) VALUES
 (1, '010000', '헌금', 'income', '01', '00', '00', 1, NULL),
 (2, '010100', '일반헌금', 'income', '01', '01', '00', 2, 1),
 (3, '010101', '주일헌금', 'income', '01', '01', '01', 3, 2),
 (5, '020000', '사례비', 'expense', '02', '00', '00', 1, NULL),
 (6, '020100', '교역자사례', 'expense', '02', '01', '00', 2, 5),
 (8, '020102', '관리비', 'expense', '02', '01', '02', 3, 6);
INSERT INTO members (id, name, member_code, is_active) VALUES (1, '김철수', 'M0001', 1);
)SQL";

std::string offering(const std::string& day, int amount) {
    return request_line("POST", "/api/donations/",
                        json{{"donation_date", day},
                             {"account_id", 3},
                             {"amount", amount},
                             {"payment_method", "cash"},
                             {"donor_name", "홍길동"}});
}

std::string expense(const std::string& day, int amount) {
    return request_line("POST", "/api/expenses/",
                        json{{"expense_date", day},
                             {"account_id", 8},
                             {"amount", amount},
                             {"payment_method", "cash"},
                             {"description", "전기요금"}});
}

fs::path db_file(const fs::path& root) { return root / "enhanced_parish_ledger.db"; }

// Runs lines on root and expects every reply to succeed.
void run_ok(const fs::path& root, const std::string& lines) {
    BridgeRun run = run_bridge(root, lines);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    for (const json& r : run.replies) ASSERT_EQ(r["ok"], true) << r.dump();
}

// A data root with a chart of accounts, a member, two offerings and an expense.
void make_books(const fs::path& root) {
    run_ok(root, request_line("GET", "/api/donations/count"));
    {
        auto db = Db::open(db_file(root).string());
        ASSERT_TRUE(db.ok());
        sql(*db.value(), kSeedAccounts);
    }
    run_ok(root, offering("2024-03-03", 50000) + offering("2024-03-10", 30000) + expense("2024-03-11", 20000));
}

// What a start finds: the fingerprint of the books and whether the
// consistency report holds, "damaged" for books that do not open; empty when
// the program cannot start.
std::string books_at_start(const fs::path& root) {
    BridgeRun run = run_bridge(root, request_line("GET", "/api/maintenance/consistency"));
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 || run.replies.size() != 1) return "";
    if (run.replies[0]["error"] == kDamagedBooks) return "damaged";
    if (run.replies[0]["ok"] != true) return "";
    auto db = Db::open(db_file(root).string());
    if (!db.ok()) return "";
    return fingerprint(*db.value()) + " consistent=" + run.replies[0]["value"]["data"]["ok"].dump();
}

// Scratch files a killed process left and a start did not remove.
std::vector<std::string> scratch_left(const fs::path& root) {
    std::vector<std::string> out;
    for (const fs::path& dir : {root, root / "backups"}) {
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string n = it->path().filename().string();
            for (const char* tag : {".snapshot-", ".download-", ".part-", ".restore-"})
                if (n.rfind(tag, 0) == 0) out.push_back(n);
        }
    }
    return out;
}

class CrashSweepTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = make_temp_dir("sweep");
        make_books(dir_ / "template");
        // Newer books to restore: the same with three more offerings.
        fs::create_directories(dir_ / "newer");
        fs::copy_file(db_file(dir_ / "template"), db_file(dir_ / "newer"));
        run_ok(dir_ / "newer",
               offering("2024-04-07", 1000) + offering("2024-04-14", 2000) + offering("2024-04-21", 3000));
        make_v31(dir_ / "v31.db");
        // Books whose header is damaged, which do not open.
        fs::create_directories(dir_ / "damaged");
        fs::copy_file(db_file(dir_ / "template"), db_file(dir_ / "damaged"));
        std::fstream(db_file(dir_ / "damaged"), std::ios::in | std::ios::out | std::ios::binary)
            .write("not a database!!", 16);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path fresh_root(const std::string& name, const std::string& books) {
        fs::path root = dir_ / name;
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy_file(db_file(dir_ / books), db_file(root));
        return root;
    }

    // Kills the bridge at its first, second, ... file operation while it
    // runs the request on a copy of `books`, until a run completes; after
    // every kill a start must find the old books or the new ones, and no
    // scratch file.
    void sweep(const std::string& request, const std::string& books = "template") {
        const std::string old_books = books_at_start(fresh_root("old", books));
        fs::path done = fresh_root("done", books);
        run_ok(done, request);
        const std::string new_books = books_at_start(done);
        ASSERT_NE(old_books, "");
        ASSERT_NE(new_books, "");
        ASSERT_NE(old_books, new_books);
        int kills = 0, saw_new = 0;
        for (long n = 1; n < 20000; ++n) {
            fs::path root = fresh_root("run", books);
            BridgeRun run = run_bridge(root, request, n);
            bool killed = WIFEXITED(run.status) && WEXITSTATUS(run.status) == kFaultExit;
            std::string found = books_at_start(root);
            SCOPED_TRACE("killed at file operation " + std::to_string(n));
            if (!killed) {
                ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
                EXPECT_EQ(found, new_books);
                break;
            }
            ++kills;
            ASSERT_TRUE(found == old_books || found == new_books)
                << "found: " << found << "\nold: " << old_books << "\nnew: " << new_books;
            saw_new += found == new_books;
            EXPECT_TRUE(scratch_left(root).empty()) << scratch_left(root).front();
        }
        // The sweep really stopped the process, before and after the change.
        EXPECT_GT(kills, 10);
        EXPECT_GT(saw_new, 0);
    }

    fs::path dir_;
};

TEST_F(CrashSweepTest, RestoreKilledAtAnyFileOperationLeavesOldOrNewBooks) {
    sweep(request_line("POST", "/api/backup/restore", nullptr, upload(slurp(db_file(dir_ / "newer")))));
}

TEST_F(CrashSweepTest, RestoreOverBooksThatDoNotOpenKilledAtAnyFileOperationLeavesThemOrTheNewBooks) {
    sweep(request_line("POST", "/api/backup/restore", nullptr, upload(slurp(db_file(dir_ / "newer")))), "damaged");
}

TEST_F(CrashSweepTest, ResetKilledAtAnyFileOperationLeavesOldOrNewBooks) {
    sweep(request_line("POST", "/api/backup/reset-clean"));
}

TEST_F(CrashSweepTest, ImportKilledAtAnyFileOperationLeavesOldOrNewBooks) {
    sweep(request_line("POST", "/api/backup/import-v31", nullptr, upload(slurp(dir_ / "v31.db"))));
}

// Two copies of the program on one data root: what the second acknowledges
// after the first restored or reset the books is in the books at the next start.
TEST(SecondCopyTest, WritesOfAnotherCopyOutliveRestoreAndReset) {
    fs::path dir = make_temp_dir("copies");
    make_books(dir / "root");
    make_books(dir / "other");
    const std::string restore =
        request_line("POST", "/api/backup/restore", nullptr, upload(slurp(db_file(dir / "other"))));
    const std::string reset = request_line("POST", "/api/backup/reset-clean");
    std::set<int64_t> acknowledged;
    for (const std::string& change : {restore, reset}) {
        SCOPED_TRACE(change.substr(0, 60));
        BridgeProcess first(dir / "root"), second(dir / "root");
        json before = second.send(offering("2024-05-05", 7000));
        ASSERT_EQ(before["ok"], true) << before.dump();
        json r = first.send(change);
        ASSERT_EQ(r["ok"], true) << r.dump();
        json after = second.send(offering("2024-05-12", 8000));
        ASSERT_EQ(after["ok"], true) << after.dump();
        acknowledged = {after["value"]["data"]["id"].get<int64_t>()};
        ASSERT_EQ(first.finish(), 0);
        ASSERT_EQ(second.finish(), 0);
        auto db = Db::open(db_file(dir / "root").string());
        ASSERT_TRUE(db.ok());
        for (int64_t id : acknowledged) {
            auto amount = db.value()->one_f64("SELECT amount FROM donations WHERE id = ?", {id});
            ASSERT_TRUE(amount.ok()) << "offering " << id << ": " << amount.text();
            EXPECT_EQ(amount.value(), 8000);
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace selvane::testing
