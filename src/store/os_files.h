// The one seam to the operating system's files that every feature shares:
// the replacing writer, the whole-file reader, files open for writing and
// for reading piece by piece,
// renames, removals and syncs with the OS texts, scratch names and the side
// files of a database, and the fault points that crash tests use to stop the process at
// one chosen file operation. File names live in store/filenames.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "store/filenames.h"
#include "store/status.h"

namespace selvane {

namespace fs = std::filesystem;

// A file open for writing; closed when it goes out of scope.
class FileWriter {
public:
    // Creates or truncates the file; with no_follow a symbolic link at the
    // name is refused instead of followed. The OS text on failure.
    static Result<FileWriter> create(const fs::path& path, bool no_follow = false);
    FileWriter(FileWriter&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileWriter& operator=(FileWriter&&) = delete;
    FileWriter(const FileWriter&) = delete;
    ~FileWriter();

    // Appends all bytes (write_all). One fault point.
    Status write(const std::string& bytes);
    // fsync(2). One fault point.
    Status sync();
    // Closes the file; the OS text when the close reports an error.
    Status close();

private:
    explicit FileWriter(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// A regular file open for reading from its start, piece by piece; closed
// when it goes out of scope.
class FileReader {
public:
    // Anything but a regular file is refused as read_file refuses it; the OS
    // text on failure.
    static Result<FileReader> open(const fs::path& path);
    FileReader(FileReader&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
    FileReader& operator=(FileReader&&) = delete;
    FileReader(const FileReader&) = delete;
    ~FileReader();

    // The file's size when it was opened.
    int64_t size() const { return size_; }
    // The next n bytes, retrying interrupted reads; fewer only at the end of
    // the file (none there).
    Result<std::string> read(size_t n);

private:
    FileReader(int fd, int64_t size) : fd_(fd), size_(size) {}
    int fd_ = -1;
    int64_t size_ = 0;
};

// The one replacing writer: writes a scratch file beside the target (never
// through a link at the scratch name), syncs it, renames it over the target
// and syncs the folder. The target is never half written, a link at its
// name is replaced, not followed, and no scratch file stays on failure.
Status write_file_replacing(const fs::path& path, const std::string& bytes);
// The same with the bytes that `fill` writes into the scratch file, as many
// pieces as it likes, so that a file of any size passes through a piece at
// a time.
Status write_file_replacing(const fs::path& path, const std::function<Status(FileWriter&)>& fill);

// The most a whole-file read takes into memory: 512 MiB.
constexpr size_t kWholeFileLimit = size_t(512) << 20;
struct ReadOptions {
    bool follow_links = true;  // false: a symbolic link at the path is refused (the OS text)
};
// The one whole-file reader: reads a regular file whole. Opening never waits
// on a FIFO; anything but a regular file is refused ("Is a directory" for a
// folder, "Invalid argument" otherwise), and so is a file larger than
// kWholeFileLimit (too_large_text).
Result<std::string> read_file(const fs::path& path, ReadOptions options = {});

// Writes all bytes to an open descriptor, retrying interrupted writes; the
// descriptor stays open. One fault point.
Status write_all(int fd, const std::string& bytes);
// Reads an open descriptor to its end, retrying interrupted reads; the
// descriptor stays open. size_hint only reserves room; more than max_bytes
// is refused with too_large_text(max_bytes).
Result<std::string> read_all(int fd, size_t size_hint = 0, size_t max_bytes = SIZE_MAX);
// "The file is too large to read: N MiB (the limit is M MiB)".
std::string too_large_text(uintmax_t size, size_t limit);

// Creates an empty file unless an entry is already at the path (which is
// then left alone); the OS text otherwise.
Status create_empty_file(const fs::path& path);
// rename(2) with the OS text. One fault point.
Status rename_path(const fs::path& from, const fs::path& to);
// unlink(2); a missing file is no error. One fault point.
Status remove_path(const fs::path& path);
// fsync(2) of an open descriptor. One fault point.
Status sync_fd(int fd);
// Opens and fsyncs a file or folder, so a rename or new name in it lasts.
Status sync_path(const fs::path& path);

// An exclusive lock on a folder, held until it goes out of scope: flock(2)
// on the folder itself. It never touches a file that the database engine
// opens, whose own locks are fcntl(2) locks that any close of that file in
// the process would drop. Taking it waits while another process, or another
// open of the folder, holds it, for at most the engine's busy time
// (kBusyWait), since a holder that is stopped or hung may never let go; the
// kernel lets it go when the process ends, however it ends.
class FolderLock {
public:
    // held_text when another holder kept the folder for the whole wait; the
    // OS text when the folder cannot be opened or locked.
    static Result<FolderLock> take(const fs::path& dir, const std::string& held_text);
    FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FolderLock& operator=(FolderLock&&) = delete;
    FolderLock(const FolderLock&) = delete;
    ~FolderLock();

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// A new folder only this user may enter, under the system's temporary folder,
// named after pattern with its trailing "XXXXXX" made unique (mkdtemp(3)).
Result<fs::path> make_private_folder(const char* pattern);
// Copies a file to a new name; the OS text on failure.
Status copy_path(const fs::path& from, const fs::path& to);
// Removes a folder and everything in it; failures are ignored.
void remove_tree(const fs::path& dir);

// A fresh name in dir that no other call of this process uses:
// dir/.<tag>-<process id>-<serial> (the tags are in store/filenames.h).
fs::path scratch_path(const fs::path& dir, const std::string& tag);
// Removes the scratch files in dir (with their side files) whose process no
// longer runs, as a killed backup, download or save leaves them; failures
// are ignored.
void remove_stale_scratch(const fs::path& dir);

// "<path>-wal" and friends (kSideSuffixes).
fs::path side_file(const fs::path& db, const char* suffix);
// Removes a database file and its side files; failures are ignored.
void remove_db_files(const fs::path& db);
// Removes only the side files; failures are ignored.
void remove_side_files(const fs::path& db);

// Crash tests: when the environment variable SELVANE_FAULT_AT holds N > 0,
// the process ends with kFaultExit at its N-th file operation: the ones
// above and every write, sync, truncation and deletion of the database
// engine. A fault in a write writes half first. Called once at start, before
// the first connection opens; does nothing when the variable is unset.
constexpr int kFaultExit = 86;
void arm_faults_from_env();
// Counts one file operation; true when it is the armed one, and the caller
// then ends the process with fault_now() (a write after writing half).
bool at_fault();
[[noreturn]] void fault_now();
// Makes the database engine's default file layer, once, one that passes every
// call through, takes "now" from the clock (store/clock.h) and counts writes,
// syncs, truncations and deletions as fault points. Every connection opens
// through it (Db::open installs it first).
void install_vfs();

// Creates a folder with its parents; an existing folder is fine, and an
// entry in the way gives the OS text.
Status make_dirs(const std::filesystem::path& dir);
// The backups folder under the data root, created when missing.
Result<std::filesystem::path> backup_dir(const std::filesystem::path& root);

// What the file system tells of a database file and its side files: for
// each, whether it is there, its file number, size and time of last change
// (to the nanosecond). Any write into the books, and any file put in their
// place, changes it.
struct FilesSeen {
    struct One {
        bool present = false;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t changed_ns = 0;
        bool operator==(const One&) const = default;
    };
    One files[1 + std::size(kSideSuffixes)];  // the database file, then kSideSuffixes
    bool operator==(const FilesSeen&) const = default;
};
FilesSeen files_seen(const std::filesystem::path& db);

}  // namespace selvane
