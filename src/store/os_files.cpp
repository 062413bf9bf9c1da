#include "store/os_files.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "store/errors.h"

namespace selvane {

std::string local_stamp() {
    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    char buf[32];
    strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &lt);
    return buf;
}

Status write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        done += size_t(n);
    }
    return {};
}

Result<std::string> read_all(int fd, size_t size_hint) {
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
        out.append(buf, size_t(n));
    }
    return out;
}

}  // namespace selvane
