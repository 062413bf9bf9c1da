#include "store/os_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "store/errors.h"

namespace selvane {

namespace {
std::atomic<int64_t> g_fault_at{0};
std::atomic<int64_t> g_ops{0};
}  // namespace

void arm_faults_from_env() {
    const char* v = std::getenv("SELVANE_FAULT_AT");
    if (!v) return;
    auto n = parse_i64(v);
    if (!n.ok() || n.value() <= 0) return;
    g_fault_at = n.value();
    install_fault_vfs();
}

bool at_fault() {
    int64_t at = g_fault_at.load(std::memory_order_relaxed);
    return at > 0 && ++g_ops == at;
}

void fault_now() { ::_exit(kFaultExit); }

std::string local_stamp() {
    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    char buf[32];
    strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &lt);
    return buf;
}

Status write_all(int fd, const std::string& bytes) {
    size_t done = 0, end = bytes.size();
    bool torn = at_fault();
    if (torn) end /= 2;
    while (done < end) {
        ssize_t n = ::write(fd, bytes.data() + done, end - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        done += size_t(n);
    }
    if (torn) fault_now();
    return {};
}

std::string too_large_text(uintmax_t size, size_t limit) {
    auto mib = [](uintmax_t n) { return std::to_string((n + (1u << 20) - 1) >> 20); };
    return "The file is too large to read: " + mib(size) + " MiB (the limit is " + mib(limit) + " MiB)";
}

Result<std::string> read_all(int fd, size_t size_hint, size_t max_bytes) {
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

Status rename_path(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (at_fault()) fault_now();
    if (::rename(from.c_str(), to.c_str()) != 0) return os_error(errno);
    return {};
}

Status remove_path(const std::filesystem::path& path) {
    if (at_fault()) fault_now();
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_error(errno);
    return {};
}

Status sync_fd(int fd) {
    if (at_fault()) fault_now();
    if (::fsync(fd) != 0) return os_error(errno);
    return {};
}

Status sync_path(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    Status st = sync_fd(fd);
    ::close(fd);
    return st;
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
        if (parent.empty() || parent == dir) return os_error(code);
        TRY_S(make_dirs(parent));
        if (::mkdir(dir.c_str(), 0777) == 0) return {};
        code = errno;
    }
    if (std::filesystem::is_directory(dir, ec)) return {};
    return os_error(code);
}

Result<std::filesystem::path> backup_dir(const std::filesystem::path& root) {
    auto dir = root / "backups";
    TRY_S(make_dirs(dir));
    return dir;
}

}  // namespace selvane
