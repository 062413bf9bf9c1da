/*
 * Supplies the file helpers for the exchange features. Scratch names carry the process id and a
 * per-process counter, so remove_stale_scratch can read the id back and drop only files whose
 * process no longer exists. write_file_replacing builds on scratch_path and write_file, while
 * read_regular_file checks the file type on the already opened descriptor. The side-file helpers
 * name and delete the "-wal", "-shm" and "-journal" companions of a database.
 */
#include "exchange/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <regex>

#include "store/errors.h"

namespace selvane {

const char* const kSideSuffixes[3] = {"-wal", "-shm", "-journal"};

fs::path scratch_path(const fs::path& dir, const std::string& tag) {
    static std::atomic<unsigned> counter{0};
    // Example: dir "/d", tag "part", pid 42, third call gives "/d/.part-42-2"; the counter is
    // atomic, so concurrent threads never share a name.
    return dir / ("." + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
}

void remove_stale_scratch(const fs::path& dir) {
    static const std::regex kScratch(R"(\.(snapshot|download|part)-(\d{1,9})-\d+(-wal|-shm|-journal)?)");
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::smatch m;
        if (!std::regex_match(name, m, kScratch)) continue;
        // The pattern allows at most nine digits, so stol cannot overflow here.
        pid_t pid = pid_t(std::stol(m[2].str()));
        // A process that runs (or that we may not signal) still owns its file.
        if (pid == getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        // symlink_status does not follow links, so only a regular file is removed; a link bearing
        // a scratch name is left alone.
        if (it->symlink_status(ec).type() == fs::file_type::regular) (void)remove_path(it->path());
    }
}

Status write_file(const fs::path& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return os_error(errno);
    Status st = write_all(fd, bytes);
    if (!st.ok()) {
        ::close(fd);
        return st;
    }
    if (::close(fd) != 0) return os_error(errno);
    return {};
}

Status write_file_replacing(const fs::path& path, const std::string& bytes) {
    fs::path tmp = scratch_path(path.parent_path(), "part");
    Status st = write_file(tmp, bytes);
    if (st.ok()) st = rename_path(tmp, path);
    // On any failure the scratch file goes and the target is left untouched.
    if (!st.ok()) (void)remove_path(tmp);
    return st;
}

Result<std::string> read_regular_file(const fs::path& path) {
    // O_NONBLOCK: opening a FIFO must not hang; the type is checked on the
    // opened descriptor, so nothing can be swapped in between.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return os_error(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return os_error(e);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return os_error(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    Result<std::string> out = read_all(fd, size_t(st.st_size), kWholeFileLimit);
    ::close(fd);
    return out;
}

fs::path side_file(const fs::path& db, const char* suffix) { return fs::path(db.string() + suffix); }

void remove_side_files(const fs::path& db) {
    for (const char* suffix : kSideSuffixes) (void)remove_path(side_file(db, suffix));
}

void remove_db_files(const fs::path& db) {
    (void)remove_path(db);
    remove_side_files(db);
}

}  // namespace selvane
