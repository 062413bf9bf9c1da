// The file seam: the replacing writer leaves the old file or the new one and
// never a scratch file, the whole-file reader refuses what its callers must
// not take in, an existing file is never truncated by creation, and the
// backups folder is made when missing or refused with the OS text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "store/os_files.h"
#include "support/app_support.h"

namespace selvane::testing {
namespace {

// Reads the whole file in binary mode, so the comparisons see exactly the bytes that were written.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sorted so the listing does not depend on directory iteration order; the tests use it to show
// that no scratch file is left beside the target.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Each test gets its own temporary directory, which is removed after it.
class OsFilesTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = make_temp_dir("os-files"); }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(OsFilesTest, ReplacingWriterSwapsTheWholeFileAndReplacesALink) {
    const fs::path target = dir_ / "photo.jpg";
    // The old content is longer than the new, so a write that kept the file and left its tail
    // behind would fail the next check.
    std::ofstream(target) << "old bytes, longer than the new";
    ASSERT_TRUE(write_file_replacing(target, "new").ok());
    EXPECT_EQ(slurp(target), "new");
    // A link at the name is replaced; the file it pointed to stays as it was.
    std::ofstream(dir_ / "elsewhere") << "keep";
    fs::remove(target);
    fs::create_symlink(dir_ / "elsewhere", target);
    ASSERT_TRUE(write_file_replacing(target, "newer").ok());
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(slurp(target), "newer");
    EXPECT_EQ(slurp(dir_ / "elsewhere"), "keep");
    // Only the two names remain: the replacing writer left no scratch file.
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"elsewhere", "photo.jpg"}));
}

TEST_F(OsFilesTest, ReplacingWriterLeavesNoScratchFileOnFailure) {
    struct Case {
        fs::path target;
        const char* error;
    };
    // "taken" is a directory with an entry inside, so renaming a file onto it fails, and its
    // content can be checked afterwards.
    fs::create_directories(dir_ / "taken" / "inner");
    const Case cases[] = {
        {dir_ / "taken", "Is a directory (os error 21)"},                         // the rename fails
        {dir_ / "missing" / "x.xlsx", "No such file or directory (os error 2)"},  // the scratch file cannot be made
    };
    for (const Case& c : cases) {
        Status st = write_file_replacing(c.target, "bytes");
        // A success is compared as an empty text, so it fails against the expected OS error.
        EXPECT_EQ(st.ok() ? "" : st.text(), c.error) << c.target;
    }
    // After both failures the directory holds only what the test made.
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"taken"});
    EXPECT_EQ(names_in(dir_ / "taken"), std::vector<std::string>{"inner"});
}

TEST_F(OsFilesTest, ReaderRefusesWhatItMustNotTakeIn) {
    std::ofstream(dir_ / "plain") << "bytes";
    fs::create_symlink(dir_ / "plain", dir_ / "link");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_directories(dir_ / "folder");
    {
        // One byte over the limit; the expected text reports this as 513 MiB against a 512 MiB
        // limit.
        std::ofstream(dir_ / "huge");
        fs::resize_file(dir_ / "huge", kWholeFileLimit + 1);  // sparse: nothing is written
    }
    struct Case {
        const char* name;
        ReadOptions options;
        const char* bytes_or_error;
        bool ok;
    };
    // Following links is the default; with follow_links off, a link is refused with the OS loop
    // error while a plain file still reads.
    const Case cases[] = {
        {"plain", {}, "bytes", true},
        {"link", {}, "bytes", true},
        {"link", {.follow_links = false}, "Too many levels of symbolic links (os error 40)", false},
        {"plain", {.follow_links = false}, "bytes", true},
        {"fifo", {}, "Invalid argument (os error 22)", false},  // and never waits for a writer
        {"folder", {}, "Is a directory (os error 21)", false},
        {"absent", {}, "No such file or directory (os error 2)", false},
        {"huge", {}, "The file is too large to read: 513 MiB (the limit is 512 MiB)", false},
    };
    for (const Case& c : cases) {
        auto r = read_file(dir_ / c.name, c.options);
        // ASSERT stops at a wrong outcome, so value() is only read from a result that succeeded.
        ASSERT_EQ(r.ok(), c.ok) << c.name;
        EXPECT_EQ(r.ok() ? r.value() : r.text(), c.bytes_or_error) << c.name;
    }
}

// create_empty_file makes a zero-length file, leaves an existing one with its content, and reports
// a missing parent folder with the OS text.
TEST_F(OsFilesTest, CreatingAnEmptyFileNeverTruncatesOne) {
    const fs::path p = dir_ / "books.db";
    ASSERT_TRUE(create_empty_file(p).ok());
    EXPECT_TRUE(fs::exists(p));
    EXPECT_EQ(fs::file_size(p), 0u);
    std::ofstream(p) << "kept";
    ASSERT_TRUE(create_empty_file(p).ok());
    EXPECT_EQ(slurp(p), "kept");
    Status st = create_empty_file(dir_ / "missing" / "books.db");
    EXPECT_EQ(st.ok() ? "" : st.text(), "No such file or directory (os error 2)");
}

// backup_dir makes the backups folder under the root, creating missing parents such as a/b, and
// succeeds again when the folder already exists.
TEST(Folders, BackupDirIsCreatedOrReusedAndOtherEntriesFail) {
    fs::path dir = make_temp_dir("backupdir");
    auto made = backup_dir(dir / "a" / "b");
    ASSERT_TRUE(made.ok()) << made.text();
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "backups"));
    EXPECT_TRUE(backup_dir(dir / "a" / "b").ok());

    std::ofstream(dir / "file") << "x";
    struct Case {
        fs::path root;
        const char* error;
    } cases[] = {
        {dir / "file", "Not a directory (os error 20)"},
        {dir / "file" / "deeper", "Not a directory (os error 20)"},
    };
    // A file as the root, or a file anywhere on the path, gives the not-a-directory error.
    for (const Case& c : cases) EXPECT_EQ(backup_dir(c.root).text(), c.error) << c.root;
    fs::create_directories(dir / "r");
    // A regular file already named backups is refused with File exists rather than reused.
    std::ofstream(dir / "r" / "backups") << "a file in the way";
    EXPECT_EQ(backup_dir(dir / "r").text(), "File exists (os error 17)");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace selvane::testing
