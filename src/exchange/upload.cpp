#include "exchange/upload.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/base64.h"
#include "store/errors.h"
#include "store/os_files.h"

namespace selvane {

namespace {

// Decodes base64 into a file piece by piece: a whole database never sits in
// memory twice. Any error is reported as decoding the whole text reports it.
Status decode_to_file(const std::string& text, const fs::path& path) {
    constexpr size_t kPiece = 1 << 20;  // a multiple of 4
    FileWriter out = TRY(FileWriter::create(path));
    auto close_with = [&](Status st) {
        Status closed = out.close();
        return st.ok() ? closed : st;
    };
    for (size_t at = 0; at < text.size(); at += kPiece) {
        auto bytes = base64_decode(std::string_view(text).substr(at, kPiece));
        if (!bytes.ok()) {
            auto whole = base64_decode(text);
            return close_with(whole.ok() ? fail(bytes.text()) : Status(whole.error()));
        }
        Status written = out.write(bytes.value());
        if (!written.ok()) return close_with(written);
    }
    return close_with({});
}

}  // namespace

Result<Upload> take_upload(Ctx& c, const char* name) {
    if (c.files.empty()) return fail("No database file uploaded");
    const std::string& text = c.files.front().content_base64;
    // Refuse bad text before anything is written.
    if (text.size() % 4 != 0) TRY(base64_decode(text));
    FolderLock lock = TRY(FolderLock::take(c.root(), kUploadsBusyText));
    fs::path path = c.root() / name;
    remove_side_files(path);
    Status st = decode_to_file(text, path);
    if (!st.ok()) {
        remove_db_files(path);
        return st.error();
    }
    return Upload(std::move(lock), std::move(path));
}

Upload::~Upload() {
    if (!path_.empty()) remove_db_files(path_);
}

Status check_database(Db& db) {
    const std::optional<std::string> verdict = TRY(db.quick_check());
    if (!verdict) return fail("The uploaded database failed its integrity check");
    if (*verdict != "ok") return fail("The uploaded database failed its integrity check: " + *verdict);
    int64_t tables = TRY(db.one_i64("SELECT COUNT(*) FROM sqlite_master WHERE type='table'"));
    if (tables == 0) return fail("The uploaded database is empty");
    return {};
}

Status check_tables(Db& db, std::initializer_list<const char*> tables) {
    for (const char* t : tables) {
        int64_t n =
            TRY(db.one_i64("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {std::string(t)}));
        if (n == 0)
            return fail(std::string("The uploaded database is not this program's books: the table ") + t +
                        " is missing");
    }
    return {};
}

namespace {

// (type, name) of every trigger and view in the main schema, by name.
Result<std::vector<std::pair<std::string, std::string>>> foreign_objects(Db& db) {
    std::vector<std::pair<std::string, std::string>> out;
    Stmt st =
        TRY(db.prepare("SELECT type, name FROM main.sqlite_master WHERE type IN ('trigger', 'view') ORDER BY name"));
    while (TRY(st.step())) out.emplace_back(TRY(st.get_text(0)), TRY(st.get_text(1)));
    return out;
}

std::string quoted_name(const std::string& name) {
    std::string q = "\"";
    for (char ch : name) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

}  // namespace

Status refuse_foreign_objects(Db& db) {
    auto found = TRY(foreign_objects(db));
    if (found.empty()) return {};
    return fail("The uploaded database contains the " + found.front().first + " " + found.front().second +
                ", which this program never creates");
}

Status drop_foreign_objects(Db& db) {
    for (const auto& [type, name] : TRY(foreign_objects(db)))
        TRY(db.run((type == "view" ? "DROP VIEW IF EXISTS main." : "DROP TRIGGER IF EXISTS main.") +
                   quoted_name(name)));
    return {};
}

}  // namespace selvane
