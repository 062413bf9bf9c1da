/*
 * Takes the request's first base64 file into the data root under the root's folder lock, decoding
 * it in pieces. It hands the file back as an Upload that removes the file and then frees the lock.
 * check_database and check_tables then vet the file, wrapping the engine's text in refused_upload.
 */
#include "exchange/upload.h"

#include <string>
#include <utility>

#include "store/base64.h"
#include "store/errors.h"
#include "store/os_files.h"

namespace selvane {

namespace {

// Decodes base64 into a file piece by piece: a whole database never sits in
// memory twice. Any error is reported as decoding the whole text reports it.
Status decode_to_file(const std::string& text, const fs::path& path) {
    // 1 MiB is 1048576 characters, a multiple of 4, so each piece but the last decodes alone
    // without splitting a group of four.
    constexpr size_t kPiece = 1 << 20;  // a multiple of 4
    FileWriter out = TRY(FileWriter::create(path));
    // The writer is always closed, and an earlier error wins over a close failure.
    auto close_with = [&](Status st) {
        Status closed = out.close();
        return st.ok() ? closed : st;
    };
    for (size_t at = 0; at < text.size(); at += kPiece) {
        auto bytes = base64_decode(std::string_view(text).substr(at, kPiece));
        if (!bytes.ok()) {
            // The whole text is decoded again so that the error is the whole text's; only when the
            // whole decodes does the piece's text stand.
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
        // The partly written file goes here, and the lock is let go as it leaves scope.
        remove_db_files(path);
        return st.error();
    }
    return Upload(std::move(lock), std::move(path));
}

Upload::~Upload() {
    if (!path_.empty()) remove_db_files(path_);
}

Error refused_upload(const std::string& detail) {
    return fail("The uploaded file is damaged or is not this program's books: " + detail);
}

Status check_database(Db& db) {
    if (const Integrity verdict = db.quick_check(); !verdict.sound()) return refused_upload(verdict.words);
    auto tables = db.one_i64("SELECT COUNT(*) FROM sqlite_master");
    if (!tables.ok()) return refused_upload(tables.text());
    // sqlite_master counts tables, indexes, triggers and views, so zero means an empty schema.
    if (tables.value() == 0) return fail("The uploaded database is empty");
    return {};
}

Status check_tables(Db& db, std::initializer_list<const char*> tables) {
    for (const char* t : tables) {
        auto there = db.has_table(t);
        if (!there.ok()) return refused_upload(there.text());
        if (!there.value())
            return fail(std::string("The uploaded database is not this program's books: the table ") + t +
                        " is missing");
    }
    return {};
}

}  // namespace selvane
