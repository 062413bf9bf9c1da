// Two copies of the program started at the same moment on books with one
// damaged page (a double double-click): a copy whose integrity probe fails
// sets the side files aside only while no other connection uses them or can
// begin to, and neither copy takes a write into the damaged books: each
// answers every request with the damaged-books text, and the file is as it
// was after both have closed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "store/os_files.h"
#include "support/bridge_support.h"
#include "support/exchange_support.h"
#include "support/robustness_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

// Books with accounts to enter offerings on and a table that nothing of the
// program reads, one of whose pages is damaged: the probe at opening fails.
void make_damaged_books(const fs::path& root) {
    fs::create_directories(root);
    {
        auto app = setup_app(root);
        ASSERT_TRUE(app.ok()) << app.text();
        Db& db = *app.value()->db;
        sql(db, robust::kSeedAccounts);
        // 200 rows of 100 characters each come to about 20 000 bytes, more than one page holds, so
        // junk gets leaf pages of its own to damage.
        sql(db,
            "CREATE TABLE junk(x TEXT); WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k < 200)"
            " INSERT INTO junk SELECT printf('%0100d', k) FROM n;");
        // dbstat numbers pages from 1, which is why the offset below is (page - 1) * size.
        auto page = db.one_i64("SELECT pageno FROM dbstat WHERE name = 'junk' AND pagetype = 'leaf' LIMIT 1");
        ASSERT_TRUE(page.ok()) << page.text();
        const int64_t size = db.page_size().value();
        // A TRUNCATE checkpoint moves every page from the log into the main file and empties the
        // log. The offset written below then hits the page's only copy, which reads cannot take
        // from the log instead.
        sql(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        // The books are closed before their file is overwritten. The stream's scope ends before
        // the side files are removed, so the write is flushed first.
        app.value().reset();
        std::fstream f(root / kDbFileName, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp((page.value() - 1) * size);
        // Overwriting the start of the leaf page with seven bytes is what makes the integrity
        // probe fail.
        f.write("\xff\xff\xff\xff\xff\xff\xff", 7);
    }
    remove_side_files(root / kDbFileName);
    auto probe = Db::open((root / kDbFileName).string());
    // The test is only meaningful if the probe really reports the books as unsound.
    ASSERT_FALSE(probe.value()->quick_check().sound());
}

// Six hundred pairs run in rounds of ten, so each of the 60 rounds forks 20 processes. Every pair
// works on its own fresh copy of the damaged bytes, and faults are gathered per pair.
TEST(DamagedStarts, TwoCopiesStartedTogetherTakeNoWriteIntoTheDamagedBooks) {
    constexpr int kPairs = 600, kAtOnce = 10, kOfferings = 4;
    const fs::path dir = make_temp_dir("damaged-starts");
    const fs::path books = dir / "template";
    ASSERT_NO_FATAL_FAILURE(make_damaged_books(books));
    // These bytes are the reference: every pair starts from them and must still equal them at the
    // end.
    const std::string damaged = slurp(books / kDbFileName);

    // Copy k's lines: offerings named after it, then the list.
    std::vector<fs::path> inputs;
    // Each copy gets five lines: four offerings dated 2024-03-01 to 2024-03-04 with amounts 1000
    // to 4000, named copyK-N, then the list request.
    for (int k = 0; k < 2; ++k) {
        std::string lines;
        for (int n = 0; n < kOfferings; ++n)
            lines += request_line("POST", "/api/donations",
                                  {{"donation_date", "2024-03-0" + std::to_string(n + 1)},
                                   {"account_id", robust::kIncomeLeaf},
                                   {"amount", 1000 * (n + 1)},
                                   {"donor_name", "copy" + std::to_string(k) + "-" + std::to_string(n)}});
        lines += request_line("GET", "/api/donations");
        inputs.push_back(dir / ("copy" + std::to_string(k) + ".in"));
        spit(inputs.back(), lines);
    }

    // broken counts the pairs with any fault, and first_broken keeps the first one's description
    // for the failure message.
    int broken = 0;
    std::string first_broken;
    for (int first = 0; first < kPairs; first += kAtOnce) {
        struct Copy {
            pid_t pid;
            fs::path root, out;
            int k;
        };
        std::vector<Copy> copies;
        // The gate holds every child on a one-byte read. When the parent closes the write end,
        // every read sees end-of-file together.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        for (int p = first; p < std::min(kPairs, first + kAtOnce); ++p) {
            const fs::path root = dir / ("pair" + std::to_string(p));
            fs::create_directories(root);
            // Each pair directory starts with only the damaged file and no side files.
            spit(root / kDbFileName, damaged);
            for (int k = 0; k < 2; ++k) {
                // The output file lies beside the pair directory, for example pair3.0.out.
                // Removing the directory later leaves it, and the final removal of dir deletes it.
                Copy copy{-1, root, root.string() + "." + std::to_string(k) + ".out", k};
                copy.pid = fork();
                if (copy.pid == 0) {
                    // Each child must close its own copy of the write end, or end-of-file would
                    // never arrive while any child held it open.
                    close(gate[1]);
                    char byte;
                    (void)!read(gate[0], &byte, 1);
                    dup2(open(inputs[k].c_str(), O_RDONLY), 0);
                    dup2(open(copy.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
                    dup2(open("/dev/null", O_WRONLY), 2);
                    execl(SELVANE_BRIDGE, SELVANE_BRIDGE, "--root", root.c_str(), (char*)nullptr);
                    // This is reached only if execl fails. _exit skips exit handlers copied from
                    // the test process.
                    _exit(127);
                }
                ASSERT_GT(copy.pid, 0);
                copies.push_back(copy);
            }
        }
        close(gate[0]);
        // Closing this last write end releases all twenty waiting children at once.
        close(gate[1]);  // every copy starts now
        std::map<fs::path, std::set<std::string>> acknowledged;
        std::map<fs::path, std::string> faults;
        for (const Copy& copy : copies) {
            int status = -1;
            // Children are reaped in order, and every reply file is read only after its process
            // has ended.
            waitpid(copy.pid, &status, 0);
            std::set<std::string>& acked = acknowledged[copy.root];
            std::string& fault = faults[copy.root];
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                fault += "copy ended with status " + std::to_string(status) + "; ";
            std::istringstream replies(slurp(copy.out));
            int n = 0;
            for (std::string line; std::getline(replies, line); ++n) {
                const json reply = json::parse(line);
                // Only the first four replies are offerings. A success at line n acknowledges the
                // donor name copyK-n.
                if (reply["ok"] == true && n < kOfferings)
                    acked.insert("copy" + std::to_string(copy.k) + "-" + std::to_string(n));
                // Every reply, the list included, must be exactly the damaged-books error. A
                // success is recorded as a fault here and is also checked against the books below.
                if (reply != json{{"ok", false}, {"error", std::string(kDamagedBooks)}})
                    fault += "copy" + std::to_string(copy.k) + ": " + reply.dump() + "; ";
            }
        }
        for (auto& [root, acked] : acknowledged) {
            std::set<std::string> kept;
            {
                // This inner scope closes the books again before the file's bytes are compared.
                auto db = Db::open((root / kDbFileName).string());
                ASSERT_TRUE(db.ok()) << db.text();
                auto names = db.value()->prepare("SELECT donor_name FROM donations WHERE donor_name LIKE 'copy%'");
                ASSERT_TRUE(names.ok()) << names.text();
                while (names.value().step().value()) kept.insert(names.value().get_text(0).value());
            }
            std::string& fault = faults[root];
            // The main file is compared byte for byte, so any page written into it shows up here.
            if (slurp(root / kDbFileName) != damaged) fault += "the damaged file was written; ";
            for (const std::string& name : acked)
                if (!kept.count(name)) fault += "acknowledged " + name + " is not in the books; ";
            if (fault.empty()) continue;
            // The post-increment is 0 only for the first faulty pair, so only that pair's
            // description is kept.
            if (broken++ == 0) first_broken = root.filename().string() + ": " + fault;
        }
        for (const Copy& copy : copies) fs::remove_all(copy.root);
    }
    EXPECT_EQ(broken, 0) << "of " << kPairs << " pairs; the first: " << first_broken;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace selvane::testing
