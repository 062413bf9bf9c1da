#include "exchange/restored_books.h"

#include <optional>
#include <string>

#include "exchange/upload.h"
#include "store/errors.h"
#include "store/os_files.h"
#include "store/own_schema.h"

namespace selvane {

RestoredBooks::~RestoredBooks() {
    db_.reset();
    if (!path_.empty()) remove_db_files(path_);
}

namespace {

const std::string kCannotRestore = "The uploaded database cannot be restored: ";

// Fills the new book at `path` from `upload` in one transaction; an upload
// without a cash book gets its rows as the program posts them.
Status fill_from(AppState& app, Db& upload, const fs::path& path, int64_t page_size) {
    auto book = TRY(create_own_book(path.string(), page_size));
    auto tx = TRY(Transaction::begin(*book));
    // The counters first, so they stand as the upload keeps them, in its
    // order; the rows only raise them where the upload's lag behind.
    TRY_S(copy_own_counters(upload, *book));
    for (const std::string& table : TRY(own_tables())) {
        auto copied = copy_own_rows(upload, *book, table);
        if (!copied.ok())
            return fail(kCannotRestore + "a row of " + table + " does not fit this program's books (" + copied.text() +
                        ")");
        if (Status landed = land_amounts(*book, table); !landed.ok()) return fail(kCannotRestore + landed.text());
    }
    if (Status counted = check_counters(*book); !counted.ok()) return fail(kCannotRestore + counted.text());
    if (!TRY(upload.has_table("cash_book"))) {
        if (!app.rebuild_cash_book) return fail("cash book rebuild not set");
        TRY_S(app.rebuild_cash_book(*book));
    }
    return tx.commit();
}

}  // namespace

Result<RestoredBooks> build_restored_books(AppState& app, const fs::path& upload, int64_t page_size) {
    if (!app.open_books) return fail("books opener not set");
    RestoredBooks books(scratch_path(app.root, kRestoreScratch));
    {
        auto opened = Db::open(upload.string(), Db::kReadOnlyFlags);
        if (!opened.ok()) return refused_upload(opened.text());
        Db& source = *opened.value();
        TRY_S(check_database(source));
        // The tables that every file of this program, old or new, holds.
        TRY_S(check_tables(
            source, {"account_structure", "members", "journal_entries", "journal_details", "donations", "expenses"}));
        TRY_S(fill_from(app, source, books.path(), page_size));
    }
    // The repairs and the settling of an opening, then the check that
    // nothing but the program's own schema is there.
    auto opened = app.open_books(books.path().string());
    if (!opened.ok()) return fail("The uploaded database cannot be restored: " + opened.text());
    books.db_ = std::move(opened.value());
    TRY_S(check_own_schema(books.db()));
    if (!books.db().quick_check().sound()) return fail("The restored books failed their integrity check");
    return books;
}

}  // namespace selvane
