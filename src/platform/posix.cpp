#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/desktop.h"
#include "store/errors.h"

namespace selvane {

Result<std::filesystem::path> executable_path() {
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n < 0) return os_error(errno);
    return std::filesystem::path(std::string(buf, size_t(n)));
}

Status open_in_file_manager(const std::filesystem::path&) { return fail("not available yet"); }

std::optional<std::filesystem::path> downloads_dir() { return std::nullopt; }

}  // namespace selvane
