#include "master/uploads.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "store/base64.h"
#include "store/errors.h"
#include "store/os_files.h"

namespace fs = std::filesystem;

namespace selvane {

namespace {

bool ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The canonical form of a stored path when it names an entry directly inside
// dir (symbolic links resolved); none otherwise.
std::optional<fs::path> inside(const fs::path& dir, const std::string& stored_path) {
    if (stored_path.empty()) return std::nullopt;
    std::error_code ec;
    fs::path base = fs::weakly_canonical(dir, ec);
    if (ec) return std::nullopt;
    fs::path target = fs::weakly_canonical(fs::path(stored_path), ec);
    if (ec || !target.has_filename() || target.parent_path() != base) return std::nullopt;
    return target;
}

// Writes through a temporary file in the same folder and renames it over the
// target, so a failed write never leaves a truncated image behind.
Status replace_file(const fs::path& target, const std::string& bytes) {
    fs::path tmp = target;
    tmp += ".part";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return os_error(errno);
    Status st = write_all(fd, bytes);
    if (::close(fd) != 0 && st.ok()) st = os_error(errno);
    if (st.ok() && ::rename(tmp.c_str(), target.c_str()) != 0) st = os_error(errno);
    if (!st.ok()) ::unlink(tmp.c_str());
    return st;
}

}  // namespace

std::string upload_ext(const std::string& filename, const std::string& default_ext) {
    size_t slash = filename.find_last_of("/\\");
    std::string last = slash == std::string::npos ? filename : filename.substr(slash + 1);
    size_t dot = last.rfind('.');
    if (dot == std::string::npos) return default_ext;
    std::string ext = last.substr(dot + 1);
    if (ext.empty() || ext.size() > 10) return default_ext;
    for (char c : ext)
        if (!ascii_alnum(c)) return default_ext;
    return ext;
}

Result<std::string> save_upload(const fs::path& dir, const std::string& stem, const UploadFile& file,
                                const std::string& default_ext) {
    std::string ext = upload_ext(file.filename, default_ext);
    TRY_S(make_dirs(dir));
    std::string bytes = TRY(base64_decode(file.content_base64));
    fs::path target = dir / (stem + "." + ext);
    TRY_S(replace_file(target, bytes));
    return target.string();
}

Result<std::string> read_stored(const fs::path& dir, const std::string& stored_path) {
    auto path = inside(dir, stored_path);
    if (!path) return os_error(ENOENT);
    int fd = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    Result<std::string> out = read_all(fd);
    ::close(fd);
    return out;
}

void remove_stored(const fs::path& dir, const std::string& stored_path) {
    auto path = inside(dir, stored_path);
    if (!path) return;
    std::error_code ec;
    fs::remove(*path, ec);
}

}  // namespace selvane
