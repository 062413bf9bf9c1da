// The bodies of the three desktop commands besides api_request.
#include "exchange/files.h"
#include "exchange/snapshot.h"
#include "exchange/commands.h"
#include "platform/desktop.h"
#include "store/errors.h"

namespace selvane {

namespace {

bool valid_utf8(const std::string& t) {
    size_t k = 0, n = t.size();
    while (k < n) {
        unsigned char c = static_cast<unsigned char>(t[k]);
        size_t len;
        uint32_t cp;
        if (c < 0x80) {
            ++k;
            continue;
        } else if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        else return false;
        if (k + len > n) return false;
        for (size_t j = 1; j < len; ++j) {
            unsigned char d = static_cast<unsigned char>(t[k + j]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        k += len;
    }
    return true;
}

}  // namespace

Result<std::string> open_folder_command(AppState& app, const std::string& path) {
    // Only an existing folder is shown; nothing here ever fails the call.
    std::error_code ec;
    if (!path.empty() && path.find('\0') == std::string::npos && fs::is_directory(path, ec) && app.desktop)
        (void)app.desktop->open_folder(fs::path(path));
    return std::string("null");
}

Result<std::string> read_file_as_base64_command(const std::string& path) {
    if (path.find('\0') != std::string::npos) return os_error(EINVAL);
    std::string bytes = TRY(read_with_log(path));
    std::string name = fs::path(path).filename().string();
    if (name.empty() || name == "." || name == ".." || !valid_utf8(name)) name = "backup.db";
    return to_wire(json::array({name, base64_encode(bytes)}));
}

void pick_restore_file_command(AppState& app, const std::string& default_dir, CommandDone done) {
    if (!app.desktop) {
        done(std::string("null"));
        return;
    }
    FilePick pick{"복원할 백업 파일을 선택하세요", fs::path(default_dir), "SQLite DB", {"db", "sqlite", "sqlite3"}};
    app.desktop->pick_file(pick, [done = std::move(done)](std::optional<std::string> chosen) {
        done(chosen ? to_wire(json(*chosen)) : std::string("null"));
    });
}

}  // namespace selvane
