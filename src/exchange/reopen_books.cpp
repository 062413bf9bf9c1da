// Books without a connection, opened again once their files change.
#include "exchange/reopen_books.h"

#include "exchange/upload.h"
#include "store/errors.h"
#include "store/os_files.h"

namespace selvane {

namespace {

// Whether the books' files are as the last opening that found them damaged
// left them: opening them again would find the same.
bool unchanged_since_last_try(const AppState& app) {
    return app.unopened_seen && *app.unopened_seen == files_seen(app.db_path);
}

}  // namespace

Error busy_books() {
    Error e = fail(kUploadsBusyText);
    e.busy = true;
    return e;
}

Status reopen_books_locked(AppState& app) {
    if (app.db) return {};
    if (unchanged_since_last_try(app)) return damaged_books();
    if (!app.open_books) return fail("books opener not set");
    auto opened = app.open_books(app.db_path.string());
    if (opened.ok()) {
        app.db = std::move(opened.value());
        app.unopened_seen.reset();
        return {};
    }
    if (opened.error().damage) {
        // Seen after the opening, which may itself have settled the log.
        app.unopened_seen = files_seen(app.db_path);
        return damaged_books();
    }
    if (opened.error().busy) return busy_books();
    return opened.error();
}

Status reopen_books(AppState& app) {
    if (app.db) return {};
    if (unchanged_since_last_try(app)) return damaged_books();
    FolderLock lock = TRY(FolderLock::take(app.root, kUploadsBusyText));
    return reopen_books_locked(app);
}

}  // namespace selvane
