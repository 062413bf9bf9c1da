#include "main/app.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include "books/cash_rebuild.h"
#include "books/cashbook.h"
#include "main/open_books.h"
#include "platform/desktop.h"
#include "store/clock.h"
#include "store/errors.h"
#include "store/os_files.h"
#include "store/schema.h"

namespace selvane {

std::filesystem::path data_root_in(const std::filesystem::path& folder) {
    std::error_code ec;
    auto up = folder / kUpFolder;
    // Any entry that can be read counts, whatever its kind; a broken link does not.
    auto st = std::filesystem::status(up / kDbFileName, ec);
    if (!ec && std::filesystem::exists(st)) return up;
    return folder;
}

Result<std::filesystem::path> app_root() {
    auto exe = TRY(executable_path());
    if (!exe.has_parent_path()) return fail("exe parent dir not found");
    return data_root_in(exe.parent_path());
}

Result<std::unique_ptr<AppState>> setup_app(const std::filesystem::path& root) {
    TRY_S(pin_clock_from_env());
    TRY_S(make_dirs(root));
    auto db_path = root / kDbFileName;
    auto template_path = root / kTemplateFileName;
    std::error_code ec;
    if (std::filesystem::exists(template_path, ec)) (void)remove_path(template_path);  // failure ignored
    if (std::filesystem::symlink_status(db_path, ec).type() == std::filesystem::file_type::not_found)
        TRY_S(create_empty_file(db_path));
    // Books that the engine finds too damaged to open still start the
    // program, with no live connection: the restore is the way back.
    auto opened = open_books(db_path.string());
    if (!opened.ok() && !opened.error().damage) return opened.error();
    std::unique_ptr<Db> db = opened.ok() ? std::move(opened.value()) : nullptr;
    // Scratch files of backups, downloads and saves that a killed process left.
    for (const char* dir : {".", kBackupsFolder, kExportsFolder, kPhotosFolder, kSealsFolder})
        remove_stale_scratch(root / dir);
    auto app = std::make_unique<AppState>();
    app->db_path = db_path;
    app->root = root;
    app->db = std::move(db);
    app->open_books = open_books;
    app->settled_transaction = settle_and_hold;
    app->rebuild_cash_book = rebuild_cash_book;
    return app;
}

}  // namespace selvane
