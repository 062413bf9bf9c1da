// Copies of the program started at the same moment on a new data root: each
// of them starts and answers, whichever of them makes the new file's schema,
// since the first opening of a file waits for the other copies as every
// statement does, also while one of them switches the new file to
// write-ahead logging.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/bridge_support.h"
#include "support/exchange_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

TEST(SimultaneousStarts, EveryCopyStartedAtOnceOnANewDataRootStartsAndAnswers) {
    struct Case {
        int roots;   // fresh data roots, each started on at once
        int copies;  // bridges started together on each of them
        // Another copy is in the middle of switching each new file to
        // write-ahead logging when they start: it holds the file's write lock
        // for a moment, as the switch does.
        bool mid_switch;
    };
    const Case cases[] = {{40, 2, false}, {20, 4, false}, {4, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.roots) + " roots, " + std::to_string(c.copies) + " copies each" +
                     (c.mid_switch ? ", another copy switching" : ""));
        fs::path dir = make_temp_dir("simultaneous-starts");
        std::vector<std::unique_ptr<Db>> switching;
        for (int r = 0; c.mid_switch && r < c.roots; ++r) {
            const fs::path root = dir / ("root" + std::to_string(r));
            fs::create_directories(root);
            spit(root / "enhanced_parish_ledger.db", "");
            auto other = Db::open((root / "enhanced_parish_ledger.db").string());
            ASSERT_TRUE(other.ok()) << other.text();
            ASSERT_TRUE(other.value()->exec("BEGIN IMMEDIATE").ok());
            switching.push_back(std::move(other.value()));
        }
        const fs::path in = dir / "request.in";
        spit(in, request_line("GET", "/api/donations/count"));
        struct Copy {
            pid_t pid;
            fs::path out, errors;
        };
        std::vector<Copy> copies;
        // Every child waits at the gate until it is closed, then starts the bridge.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        for (int r = 0; r < c.roots; ++r) {
            for (int k = 0; k < c.copies; ++k) {
                const fs::path root = dir / ("root" + std::to_string(r));
                const std::string name = "root" + std::to_string(r) + "." + std::to_string(k);
                Copy copy{-1, dir / (name + ".out"), dir / (name + ".err")};
                copy.pid = fork();
                if (copy.pid == 0) {
                    close(gate[1]);
                    char byte;
                    (void)!read(gate[0], &byte, 1);
                    dup2(open(in.c_str(), O_RDONLY), 0);
                    dup2(open(copy.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
                    dup2(open(copy.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
                    execl(SELVANE_BRIDGE, SELVANE_BRIDGE, "--root", root.c_str(), (char*)nullptr);
                    _exit(127);
                }
                ASSERT_GT(copy.pid, 0);
                copies.push_back(copy);
            }
        }
        close(gate[0]);
        close(gate[1]);
        if (c.mid_switch) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (auto& other : switching) EXPECT_TRUE(other->exec("COMMIT").ok());
        switching.clear();
        int failed = 0;
        std::string first_failure;
        for (const Copy& copy : copies) {
            int status = -1;
            waitpid(copy.pid, &status, 0);
            const std::string out = slurp(copy.out);
            bool answered = out.find("\"ok\":true") != std::string::npos;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && answered) continue;
            if (failed++ == 0) first_failure = copy.out.filename().string() + ": " + slurp(copy.errors) + out;
        }
        EXPECT_EQ(failed, 0) << "of " << copies.size() << " copies; the first: " << first_failure;
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace selvane::testing
