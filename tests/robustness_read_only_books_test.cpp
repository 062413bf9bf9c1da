// Books that the engine can use only for reading: every write on them is
// refused in the program's own words, which say what to check, and once the
// books file and its folder are writable again the next start writes
// normally, whatever the side files that the engine left behind allow,
// without losing any work committed into the log.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/errors.h"
#include "support/exchange_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

// File permissions as the staff's own account meets them. The tests run as
// root, whom no permission stops; while this lives, the calling thread (on
// which the tests' requests are served) does without the capabilities that
// pass over permissions, so a file without write permission takes no write.
class OrdinaryPermissions {
public:
    OrdinaryPermissions() {
        EXPECT_EQ(syscall(SYS_capget, &head_, saved_), 0);
        __user_cap_data_struct less[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            less[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        EXPECT_EQ(syscall(SYS_capset, &head_, less), 0);
    }
    ~OrdinaryPermissions() { EXPECT_EQ(syscall(SYS_capset, &head_, saved_), 0); }
    OrdinaryPermissions(const OrdinaryPermissions&) = delete;
    OrdinaryPermissions& operator=(const OrdinaryPermissions&) = delete;

private:
    __user_cap_header_struct head_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

// Whether this thread may open the file for writing.
bool opens_for_writing(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

void read_only(const fs::path& file) { fs::permissions(file, fs::perms::owner_read | fs::perms::group_read); }
void writable(const fs::path& file) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// How the books lie when the program starts.
enum class Start {
    books_read_only,       // copied from a CD or a read-only share
    books_writable_again,  // read-only at an earlier start, whose side files the engine left read-only
    log_read_only,         // a data folder copied while the program ran: its log read-only
    shm_read_only,         // the same with its shared-memory file read-only
    side_files_read_only,  // the same with both
};

class ReadOnlyBooksTest : public AppFixture {
protected:
    fs::path books() const { return root_ / kDbFileName; }
    fs::path side(const char* suffix) const { return side_file(books(), suffix); }

    Result<json> member(const std::string& name) { return call("POST", "/api/members", nullptr, {{"name", name}}); }
    std::vector<std::string> members() {
        std::vector<std::string> names;
        for (const json& m : ok("GET", "/api/members")) names.push_back(m["name"]);
        return names;
    }
    bool has_member(const std::string& name) {
        const auto names = members();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // The data folder copied while the program runs on it, with work that
    // only its log holds; the copy becomes the data root.
    void copy_while_running() {
        ASSERT_TRUE(member("in the log").ok());
        ASSERT_GT(fs::file_size(side(kWalSuffix)), 0u);
        const fs::path copy = make_temp_dir("copied-data-folder");
        for (const char* suffix : {"", kWalSuffix, kShmSuffix})
            fs::copy_file(root_ / (std::string(kDbFileName) + suffix), copy / (std::string(kDbFileName) + suffix));
        app_.reset();
        fs::remove_all(root_);
        root_ = copy;
    }

    void lay_out(Start start) {
        ASSERT_TRUE(member("before").ok());
        switch (start) {
            case Start::books_read_only:
                app_.reset();
                read_only(books());
                break;
            case Start::books_writable_again: {
                app_.reset();
                read_only(books());
                {
                    OrdinaryPermissions held;
                    ASSERT_NO_FATAL_FAILURE(reopen());
                    EXPECT_EQ(err("POST", "/api/members", nullptr, {{"name", "refused"}}), kUnwritableBooks);
                    app_.reset();
                    // The engine made the side files with the books' permissions, and left them.
                    for (const char* suffix : {kWalSuffix, kShmSuffix}) EXPECT_FALSE(opens_for_writing(side(suffix)));
                }
                writable(books());
                break;
            }
            case Start::log_read_only:
            case Start::shm_read_only:
            case Start::side_files_read_only:
                ASSERT_NO_FATAL_FAILURE(copy_while_running());
                if (start != Start::shm_read_only) read_only(side(kWalSuffix));
                if (start != Start::log_read_only) read_only(side(kShmSuffix));
                break;
        }
    }
};

TEST_F(ReadOnlyBooksTest, WritesAreRefusedInKoreanUntilTheBooksAreWritableAndThenTakenWhateverTheSideFiles) {
    struct Case {
        const char* name;
        Start start;
        bool takes_writes;
        bool log_work;       // committed work that only the log holds
        const char* denied;  // a file the start finds without write permission: the books' name and this
    };
    const Case cases[] = {
        {"books read-only at a start", Start::books_read_only, false, false, ""},
        {"books writable again after a read-only start", Start::books_writable_again, true, false, kWalSuffix},
        {"books writable, log read-only", Start::log_read_only, true, true, kWalSuffix},
        {"books writable, shared-memory file read-only", Start::shm_read_only, true, true, kShmSuffix},
        {"books writable, both side files read-only", Start::side_files_read_only, true, true, kShmSuffix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.reset();
        fs::remove_all(root_);
        root_ = make_temp_dir("read-only-books");
        ASSERT_NO_FATAL_FAILURE(reopen());
        ASSERT_NO_FATAL_FAILURE(lay_out(c.start));

        OrdinaryPermissions held;
        ASSERT_FALSE(opens_for_writing(root_ / (std::string(kDbFileName) + c.denied)))
            << "the permissions must hold for the test to mean anything";
        ASSERT_NO_FATAL_FAILURE(reopen());
        EXPECT_TRUE(has_member("before"));
        if (c.log_work) {
            EXPECT_TRUE(has_member("in the log"));
        }
        const fs::path saved = ok("POST", "/api/backup/save").value("saved_path", "");

        if (!c.takes_writes) {
            EXPECT_EQ(err("POST", "/api/members", nullptr, {{"name", "refused"}}), kUnwritableBooks);
            EXPECT_EQ(err("POST", "/api/backup/reset-clean"), kUnwritableBooks);
            EXPECT_EQ(err("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(saved))), kUnwritableBooks);
            ASSERT_NO_FATAL_FAILURE(reopen());
            EXPECT_EQ(members(), std::vector<std::string>{"before"});
            continue;
        }
        EXPECT_TRUE(member("after the start").ok());
        EXPECT_EQ(ok("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(saved)))["success"], true);
        EXPECT_TRUE(has_member("before"));
        EXPECT_FALSE(has_member("after the start"));
        EXPECT_EQ(ok("POST", "/api/backup/reset-clean")["success"], true);
        EXPECT_TRUE(members().empty());
        EXPECT_TRUE(member("after the reset").ok());
        // What was acknowledged stays.
        ASSERT_NO_FATAL_FAILURE(reopen());
        EXPECT_EQ(members(), std::vector<std::string>{"after the reset"});
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace selvane::testing
