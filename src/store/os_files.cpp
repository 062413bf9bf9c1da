/*
 * Implements the program's file operations on POSIX descriptors: descriptor-owning writer and
 * reader, whole-file reads under a size limit, replacing writes, renames, removals and syncs that
 * return the system's error text, a flock-based folder lock, scratch names and a stat snapshot of
 * a database with its side files. write_file_replacing fixes the order for every replacement:
 * create a scratch file without following links, fill it, sync, close, rename it over the target,
 * then sync the folder. write_all, rename_path, remove_path and sync_fd each call at_fault, so
 * they share one operation counter that, when armed from the environment, ends the process at the
 * chosen operation.
 */
#include "store/os_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <regex>

#include "store/clock.h"
#include "store/errors.h"

namespace selvane {

namespace {
// The armed operation number; 0 leaves at_fault counting nothing.
std::atomic<int64_t> g_fault_at{0};
// Incremented only while armed, since the && in at_fault skips it otherwise.
std::atomic<int64_t> g_ops{0};
}  // namespace

void arm_faults_from_env() {
    const char* v = std::getenv("SELVANE_FAULT_AT");
    if (!v) return;
    auto n = parse_i64(v);
    // A value that does not parse, or is 0 or negative, leaves faults off and the engine's file
    // layer untouched.
    if (!n.ok() || n.value() <= 0) return;
    g_fault_at = n.value();
    install_vfs();
}

bool at_fault() {
    int64_t at = g_fault_at.load(std::memory_order_relaxed);
    // With SELVANE_FAULT_AT=3 the first two counted operations return false, the third true, and
    // later ones false again, as the count has passed 3; the atomic increment gives each caller
    // its own number.
    return at > 0 && ++g_ops == at;
}

void fault_now() { ::_exit(kFaultExit); }

Status write_all(int fd, const std::string& bytes) {
    size_t done = 0, end = bytes.size();
    bool torn = at_fault();
    // On the armed write only half the bytes go out (3 of 7), then the process exits, leaving the
    // torn file a crash would.
    if (torn) end /= 2;
    while (done < end) {
        ssize_t n = ::write(fd, bytes.data() + done, end - done);
        if (n < 0) {
            // An interrupted write is retried, and a short one continues from where it stopped.
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        done += size_t(n);
    }
    if (torn) fault_now();
    return {};
}

std::string too_large_text(uintmax_t size, size_t limit) {
    // Rounds up to whole MiB: 1 byte shows as 1, 1048576 as 1, 1048577 as 2.
    auto mib = [](uintmax_t n) { return std::to_string((n + (1u << 20) - 1) >> 20); };
    return "The file is too large to read: " + mib(size) + " MiB (the limit is " + mib(limit) + " MiB)";
}

Result<std::string> read_all(int fd, size_t size_hint, size_t max_bytes) {
    // A size known from the start to be over the limit is refused before any read.
    if (size_hint > max_bytes) return fail(too_large_text(size_hint, max_bytes));
    std::string out;
    out.reserve(size_hint);
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        if (n == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (size_t(n) > max_bytes - out.size()) return fail(too_large_text(out.size() + size_t(n), max_bytes));
        out.append(buf, size_t(n));
    }
    return out;
}

Status rename_path(const fs::path& from, const fs::path& to) {
    if (at_fault()) fault_now();
    if (::rename(from.c_str(), to.c_str()) != 0) return os_error(errno);
    return {};
}

Status remove_path(const fs::path& path) {
    if (at_fault()) fault_now();
    // ENOENT counts as success, so removing side files that were never made stays quiet.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_error(errno);
    return {};
}

Status sync_fd(int fd) {
    if (at_fault()) fault_now();
    if (::fsync(fd) != 0) return os_error(errno);
    return {};
}

Status sync_path(const fs::path& path) {
    // Opening read-only lets the same call sync a folder, as write_file_replacing does.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    Status st = sync_fd(fd);
    ::close(fd);
    return st;
}

Status create_empty_file(const fs::path& path) {
    // O_EXCL: never truncate a file that appeared in the meantime.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // EEXIST counts as success: the entry already there is left untouched.
    if (fd < 0) return errno == EEXIST ? Status{} : Status(os_error(errno));
    ::close(fd);
    return {};
}

Result<FileWriter> FileWriter::create(const fs::path& path, bool no_follow) {
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (no_follow ? O_NOFOLLOW : 0);
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return os_error(errno);
    return FileWriter(fd);
}

FileWriter::~FileWriter() {
    if (fd_ >= 0) ::close(fd_);
}

Status FileWriter::write(const std::string& bytes) { return write_all(fd_, bytes); }

Status FileWriter::sync() { return sync_fd(fd_); }

Status FileWriter::close() {
    if (fd_ < 0) return {};
    int fd = fd_;
    // The descriptor is forgotten before closing, so the destructor never closes it again, even
    // when this close fails.
    fd_ = -1;
    if (::close(fd) != 0) return os_error(errno);
    return {};
}

Status write_file_replacing(const fs::path& path, const std::string& bytes) {
    return write_file_replacing(path, [&bytes](FileWriter& out) { return out.write(bytes); });
}

Status write_file_replacing(const fs::path& path, const std::function<Status(FileWriter&)>& fill) {
    // A bare file name has an empty parent; "." keeps the scratch file in the target's own folder,
    // so the rename stays within one folder.
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const fs::path tmp = scratch_path(dir, kPartScratch);
    Status st = [&]() -> Status {
        FileWriter out = TRY(FileWriter::create(tmp, true));
        TRY_S(fill(out));
        TRY_S(out.sync());
        return out.close();
    }();
    // Renamed only after the scratch file is synced and closed, so the target never names partly
    // written bytes.
    if (st.ok()) st = rename_path(tmp, path);
    if (!st.ok()) {
        (void)remove_path(tmp);
        return st;
    }
    // The new name lasts once the call returns.
    return sync_path(dir);
}

namespace {

// A regular file opened for reading, with its size. O_NONBLOCK among the
// flags: opening a FIFO must not hang; the type is checked on the opened
// descriptor, so nothing can be swapped in between.
struct OpenedFile {
    int fd;
    int64_t size;
};

Result<OpenedFile> open_regular(const fs::path& path, int flags) {
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return os_error(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // errno is saved first because close may change it.
        int e = errno;
        ::close(fd);
        return os_error(e);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // A folder reads as EISDIR, any other non-regular type as EINVAL.
        return os_error(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    return OpenedFile{fd, int64_t(st.st_size)};
}

}  // namespace

Result<FileReader> FileReader::open(const fs::path& path) {
    const OpenedFile file = TRY(open_regular(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    return FileReader(file.fd, file.size);
}

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

Result<std::string> FileReader::read(size_t n) {
    std::string out(n, '\0');
    size_t done = 0;
    while (done < n) {
        ssize_t got = ::read(fd_, out.data() + done, n - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        // A zero read is the end of the file; the string is then trimmed to what arrived.
        if (got == 0) break;
        done += size_t(got);
    }
    out.resize(done);
    return out;
}

Result<std::string> read_file(const fs::path& path, ReadOptions options) {
    // Without follow_links, O_NOFOLLOW makes the open refuse a symbolic link at the path.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (options.follow_links ? 0 : O_NOFOLLOW);
    const OpenedFile file = TRY(open_regular(path, flags));
    const int fd = file.fd;
    Result<std::string> out = read_all(fd, size_t(file.size), kWholeFileLimit);
    ::close(fd);
    return out;
}

Result<fs::path> make_private_folder(const char* pattern) {
    std::error_code ec;
    std::string path = (fs::temp_directory_path(ec) / pattern).string();
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's own writable buffer.
    if (!::mkdtemp(path.data())) return os_error(errno);
    return fs::path(path);
}

Status copy_path(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // With default options an existing target is an error, not overwritten.
    fs::copy_file(from, to, ec);
    if (ec) return os_error(ec);
    return {};
}

Result<FolderLock> FolderLock::take(const fs::path& dir, const std::string& held_text) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    // Starts as EWOULDBLOCK, so unless an attempt sets it otherwise the result reads as held.
    int code = EWOULDBLOCK;
    (void)retry_within(kBusyWait, [&] {
        code = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        // Ends the retries on success or on any error but held or interrupted.
        return code != EWOULDBLOCK && code != EINTR;
    });
    if (code == 0) return FolderLock(fd);
    ::close(fd);
    if (code == EWOULDBLOCK || code == EINTR) return fail(held_text);
    return os_error(code);
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

void remove_tree(const fs::path& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

fs::path scratch_path(const fs::path& dir, const std::string& tag) {
    // Shared by every thread; with the process id it gives names such as ".part-4242-0", then
    // ".part-4242-1".
    static std::atomic<unsigned> counter{0};
    return dir / ("." + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
}

void remove_stale_scratch(const fs::path& dir) {
    // Matches a dot, a tag, a dash, the process id (group 2, at most 9 digits, so stol stays in
    // range), a dash, the serial and an optional side suffix: ".snapshot-4242-7-wal" names process
    // 4242.
    static const std::regex kScratch(std::string(R"(\.()") + kSnapshotScratch + "|" + kDownloadScratch + "|" +
                                     kPartScratch + "|" + kRestoreScratch + R"()-(\d{1,9})-\d+()" + kWalSuffix + "|" +
                                     kShmSuffix + "|" + kJournalSuffix + ")?");
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::smatch m;
        if (!std::regex_match(name, m, kScratch)) continue;
        pid_t pid = pid_t(std::stol(m[2].str()));
        // A process that runs (or that we may not signal) still owns its file.
        if (pid == getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        // Only regular files go; symlink_status does not follow a link at the name.
        if (it->symlink_status(ec).type() == fs::file_type::regular) (void)remove_path(it->path());
    }
}

// Appends to the whole name: "books.db" gives "books.db-wal", not a new extension.
fs::path side_file(const fs::path& db, const char* suffix) { return fs::path(db.string() + suffix); }

void remove_side_files(const fs::path& db) {
    for (const char* suffix : kSideSuffixes) (void)remove_path(side_file(db, suffix));
}

void remove_db_files(const fs::path& db) {
    (void)remove_path(db);
    remove_side_files(db);
}

// Creates the folder and its missing parents. An entry in the way gives the
// system's own text for the step that failed ("File exists" when the folder
// itself is taken by a file, "Not a directory" when a parent is).
Status make_dirs(const std::filesystem::path& dir) {
    if (dir.empty()) return {};
    std::error_code ec;
    if (::mkdir(dir.c_str(), 0777) == 0) return {};
    int code = errno;
    if (code == ENOENT) {
        std::filesystem::path parent = dir.parent_path();
        // A path with no parent, or one that is its own parent such as "/", cannot be made by
        // climbing further.
        if (parent.empty() || parent == dir) return os_error(code);
        TRY_S(make_dirs(parent));
        if (::mkdir(dir.c_str(), 0777) == 0) return {};
        code = errno;
    }
    // Any failure is accepted when a folder stands at the path anyway, for example one made by
    // another process in between.
    if (std::filesystem::is_directory(dir, ec)) return {};
    return os_error(code);
}

Result<std::filesystem::path> backup_dir(const std::filesystem::path& root) {
    auto dir = root / kBackupsFolder;
    TRY_S(make_dirs(dir));
    return dir;
}

FilesSeen files_seen(const std::filesystem::path& db) {
    FilesSeen seen;
    auto look = [](const std::filesystem::path& path, FilesSeen::One& one) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return;
        one.present = true;
        one.inode = uint64_t(st.st_ino);
        one.size = int64_t(st.st_size);
        // A missing file leaves its entry at the defaults, so two looks at an absent file compare
        // equal.
        one.changed_ns = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    };
    look(db, seen.files[0]);
    // Entries 1 to 3 follow kSideSuffixes: -wal, -shm, -journal.
    for (size_t n = 0; n < std::size(kSideSuffixes); ++n) look(side_file(db, kSideSuffixes[n]), seen.files[n + 1]);
    return seen;
}

}  // namespace selvane
