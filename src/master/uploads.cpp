#include "master/uploads.h"

#include <cerrno>
#include <optional>

#include "master/pictures.h"
#include "store/base64.h"
#include "store/errors.h"
#include "store/os_files.h"

namespace fs = std::filesystem;

namespace selvane {

namespace {

bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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
    std::string bytes = TRY(base64_decode(file.content_base64));
    // Only a picture the window draws is stored; anything else would be
    // answered "saved" and then show as a broken image.
    const PictureKind* kind = picture_kind(bytes);
    if (!kind) return fail(kNotAPicture);
    std::string ext = picture_ext(upload_ext(file.filename, default_ext), *kind);
    TRY_S(make_dirs(dir));
    fs::path target = dir / (stem + "." + ext);
    // A failed write never leaves a truncated image behind.
    TRY_S(write_file_replacing(target, bytes));
    return target.string();
}

Result<std::string> read_stored(const fs::path& dir, const std::string& stored_path) {
    auto path = inside(dir, stored_path);
    if (!path) return os_error(ENOENT);
    return read_file(*path, {.follow_links = false});
}

void remove_stored(const fs::path& dir, const std::string& stored_path) {
    auto path = inside(dir, stored_path);
    if (!path) return;
    (void)remove_path(*path);
}

}  // namespace selvane
