// Uploads under the data root's lock: a restore or import waits a bounded
// time for another copy of the program that holds the lock, and then answers
// a clear text, leaving the books and the other copy's upload alone.
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/exchange_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// The engine's busy time, which a restore or import waits for the lock at most.
constexpr milliseconds kBound(5000);
const char kBusy[] =
    "같은 데이터 폴더를 쓰는 다른 프로그램 창에서 복원 또는 가져오기가 진행 중입니다. 잠시 후 다시 시도하세요.";

// Another copy of the program in the middle of a restore: a child process
// that locks the data root, writes its upload there and holds on until it is
// told to let go (or, at the latest, after fifteen seconds, so that a copy
// that waits without a bound is caught, not hung).
class OtherCopy {
public:
    static constexpr char kUpload[] = "the other copy's upload";

    explicit OtherCopy(const fs::path& root) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release_[1]);
            int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
            spit(root / "uploaded_restore.db", kUpload);
            (void)!write(ready[1], "1", 1);
            pollfd p{release_[0], POLLIN, 0};
            poll(&p, 1, 15'000);
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char byte = 0;
        holds_ = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~OtherCopy() { let_go(); }
    bool holds() const { return holds_; }
    void let_go() {
        if (pid_ <= 0) return;
        close(release_[1]);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool holds_ = false;
};

class UploadLockTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        seed_books(db());
    }
};

TEST_F(UploadLockTest, AnotherCopyHoldingTheDataRootIsWaitedForWithABound) {
    fs::path dir = make_temp_dir("upload-lock");
    std::string backup = slurp(ok("POST", "/api/backup/save")["saved_path"].get<std::string>());
    make_v31(dir / "v31.db");
    const std::string v31 = slurp(dir / "v31.db");
    sql(db(), "INSERT INTO members (member_code, name) VALUES ('M0003', '나중교인');");
    fs::remove_all(root_ / "backups");
    struct Case {
        const char* route;
        const std::string& bytes;
        int held_ms;         // how long the other copy holds on once the request is sent; -1: throughout
        const char* answer;  // the error text, or the message of success
    };
    const Case cases[] = {
        {"/api/backup/restore", backup, -1, kBusy},
        {"/api/backup/import-v31", v31, -1, kBusy},
        {"/api/backup/restore", backup, 400, "Database restored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " held " + std::to_string(c.held_ms) + " ms");
        const std::string before = fingerprint(db());
        OtherCopy other(root_);
        ASSERT_TRUE(other.holds());
        std::thread letting_go;
        if (c.held_ms >= 0)
            letting_go = std::thread([&] {
                std::this_thread::sleep_for(milliseconds(c.held_ms));
                other.let_go();
            });
        auto started = steady_clock::now();
        auto r = call("POST", c.route, nullptr, nullptr, upload(c.bytes));
        auto took = duration_cast<milliseconds>(steady_clock::now() - started);
        if (letting_go.joinable()) letting_go.join();
        EXPECT_LT(took, kBound + seconds(2));
        if (r.ok()) {
            EXPECT_EQ(r.value()["message"], std::string(c.answer));
            EXPECT_NE(fingerprint(db()), before);
            continue;
        }
        EXPECT_EQ(r.text(), c.answer);
        EXPECT_GE(took, kBound - milliseconds(100)) << "it waited for the other copy";
        // Nothing is lost: the books, the other copy's upload, no safety copy.
        EXPECT_EQ(fingerprint(db()), before);
        EXPECT_EQ(slurp(root_ / "uploaded_restore.db"), OtherCopy::kUpload);
        EXPECT_FALSE(fs::exists(root_ / "uploaded_v31_src.db"));
        EXPECT_FALSE(fs::exists(root_ / "backups") && !fs::is_empty(root_ / "backups"));
        other.let_go();
        fs::remove(root_ / "uploaded_restore.db");
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace selvane::testing
