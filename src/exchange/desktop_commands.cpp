// The bodies of the three desktop commands besides api_request.
#include "exchange/commands.h"
#include "exchange/snapshot.h"
#include "platform/desktop.h"
#include "store/base64.h"
#include "store/errors.h"
#include "store/os_files.h"
#include "store/utf8.h"

namespace selvane {

Result<std::string> open_folder_command(AppState& app, const std::string& path) {
    // Only an existing folder is shown; nothing here ever fails the call.
    std::error_code ec;
    // Empty paths, paths with an embedded '\0', non-folders and a state without a desktop are all
    // passed over, and the desktop's own result is dropped.
    if (!path.empty() && path.find('\0') == std::string::npos && fs::is_directory(path, ec) && app.desktop)
        (void)app.desktop->open_folder(fs::path(path));
    return std::string("null");
}

Result<std::string> read_file_as_base64_command(AppState& app, const std::string& path) {
    // This check runs before any other, so an unchosen path always gets kNotAChosenFile, even a
    // malformed one.
    if (!app.chosen_files.contains(path)) return fail(kNotAChosenFile);
    if (path.find('\0') != std::string::npos) return os_error(EINVAL);
    std::string bytes = TRY(read_with_log(path));
    std::string name = fs::path(path).filename().string();
    // Example: "/a/b/" has an empty filename and becomes "backup.db"; a name that is not valid
    // UTF-8 is replaced too, because the JSON text needs UTF-8.
    if (name.empty() || name == "." || name == ".." || !valid_utf8(name)) name = "backup.db";
    return to_wire(json::array({name, base64_encode(bytes)}));
}

void pick_restore_file_command(AppState& app, const std::string& default_dir, std::function<void(std::string)> done) {
    if (!app.desktop) {
        done(std::string("null"));
        return;
    }
    FilePick pick{"복원할 백업 파일을 선택하세요", fs::path(default_dir), "SQLite DB", {"db", "sqlite", "sqlite3"}};
    // app is captured by reference, so the state must outlive the dialog. The path is added before
    // done runs, so a read started from done's answer is accepted.
    app.desktop->pick_file(pick, [&app, done = std::move(done)](std::optional<std::string> chosen) {
        if (chosen) app.chosen_files.add(*chosen);
        done(chosen ? to_wire(json(*chosen)) : std::string("null"));
    });
}

}  // namespace selvane
