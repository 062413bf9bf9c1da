#include "exchange/upload.h"

#include "exchange/files.h"
#include "store/errors.h"

namespace selvane {

Result<fs::path> take_upload(Ctx& c, const char* name) {
    if (c.files.empty()) return fail("No database file uploaded");
    std::string bytes = TRY(base64_decode(c.files.front().content_base64));
    fs::path path = c.root() / name;
    remove_side_files(path);
    TRY_S(write_file(path, bytes));
    return path;
}

UploadGuard::~UploadGuard() { remove_db_files(path_); }

Status check_database(Db& db) {
    Stmt st = TRY(db.prepare("PRAGMA quick_check(1)"));
    if (!TRY(st.step())) return fail("The uploaded database failed its integrity check");
    auto verdict = st.opt_text(0);
    if (!verdict || *verdict != "ok")
        return fail("The uploaded database failed its integrity check: " + verdict.value_or(""));
    int64_t tables = TRY(db.one_i64("SELECT COUNT(*) FROM sqlite_master WHERE type='table'"));
    if (tables == 0) return fail("The uploaded database is empty");
    return {};
}

}  // namespace selvane
