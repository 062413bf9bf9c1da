// Restoring the books from an uploaded database file, and resetting them to
// the chart of accounts and settings alone.
#include "exchange/restore.h"

#include <algorithm>
#include <string>
#include <vector>

#include "exchange/snapshot.h"
#include "exchange/unopened_books.h"
#include "exchange/upload.h"
#include "reports/data_period.h"
#include "store/errors.h"
#include "store/os_files.h"
#include "store/schema.h"

namespace selvane {

namespace {

// Checks the upload, brings it to the page size of the live books and gives
// it the whole set-up of an opening of the books (integrity probe, schema,
// migrations, repairs) under its own name; returns it open. Nothing of the
// live books is touched.
Result<std::unique_ptr<Db>> prepare_upload(AppState& app, const fs::path& upload, int64_t page_size) {
    {
        auto probe = TRY(Db::open(upload.string()));
        TRY_S(check_database(*probe));
        // The tables that every file of this program, old or new, holds.
        TRY_S(check_tables(
            *probe, {"account_structure", "members", "journal_entries", "journal_details", "donations", "expenses"}));
        TRY_S(refuse_foreign_objects(*probe));
        // The engine copies pages as they are into the live file, whose
        // write-ahead mode keeps its page size: the upload's must agree.
        if (TRY(probe->page_size()) != page_size) TRY_S(probe->rebuild_with_page_size(page_size));
    }
    if (!app.open_books) return fail("books opener not set");
    return app.open_books(upload.string());
}

// Writes the prepared upload over the live books, page by page, whatever the
// live file holds (damaged pages are never read), as one transaction: a crash
// leaves the old books or the new ones, and another copy of the program reads
// the new books through its ordinary locking. Returns the safety copy, taken
// once the write lock is held: it holds exactly the books that are replaced,
// and a second copy of the program, which waits for the lock, writes into the
// new books after it.
Result<fs::path> replace_with_upload(Ctx& c, Db& upload) {
    fs::path safety;
    TRY_S(c.db().replace_from(upload, [&]() -> Status {
        safety = TRY(safety_copy(c, kBeforeRestorePrefix));
        return {};
    }));
    return safety;
}

const char* const kResetTables[] = {"journal_details",   "journal_entries", "cash_book",
                                    "donations",         "expenses",        "member_annual_donations",
                                    "donation_receipts", "members",         "budget_plan"};

// Empties the books in one transaction and returns the safety copy, taken
// once the transaction holds the write lock, so it holds exactly the books
// that are emptied. Triggers and views, which the program never creates, go
// too: the emptied books are the program's own again.
Result<fs::path> empty_books(Ctx& c) {
    Db& db = c.db();
    auto tx = TRY(c.settled_transaction());
    std::string names;
    for (const char* t : kResetTables) {
        TRY(db.run(std::string("DELETE FROM ") + t));
        names += std::string(names.empty() ? "" : ",") + "'" + t + "'";
    }
    TRY(db.run("DELETE FROM sqlite_sequence WHERE name IN (" + names + ")"));
    TRY_S(drop_foreign_objects(db));
    fs::path safety = TRY(safety_copy(c, kBeforeResetPrefix));
    TRY_S(tx.commit());
    return safety;
}

}  // namespace

bool books_damaged(Db& db) {
    auto verdict = db.quick_check();
    return !verdict.ok() || verdict.value() != std::optional<std::string>("ok");
}

json table_counts(Db& db, std::initializer_list<const char*> tables) {
    json counts = json::object();
    for (const char* t : tables) {
        auto n = db.one_i64(std::string("SELECT COUNT(*) FROM ") + t);
        counts[t] = n.ok() ? n.value() : 0;
    }
    return counts;
}

namespace {

Result<Reply> restore_db(Ctx& c) {
    Upload taken = TRY(take_upload(c, kRestoreUpload));
    fs::path safety;
    if (!c.app.db) {  // books that could not be opened
        auto upload = TRY(prepare_upload(c.app, taken.path(), kUnopenedPageSize));
        safety = TRY(restore_unopened_books(c.app, *upload));
    } else {
        auto upload = TRY(prepare_upload(c.app, taken.path(), TRY(c.db().page_size())));
        Result<fs::path> replaced = replace_with_upload(c, *upload);
        // Books whose first page the engine can no longer read, now that the
        // program runs, are restored as books that could not be opened.
        if (!replaced.ok() && replaced.error().damaged_db == c.app.db_path.string()) {
            c.app.db.reset();
            replaced = restore_unopened_books(c.app, *upload);
        }
        safety = TRY(std::move(replaced));
    }  // closed before the upload's file goes
    Db& db = c.db();
    return Reply(json{{"backup_file", safety.string()},
                      {"data_period", data_period(db)},
                      {"message", "Database restored"},
                      {"success", true}});
}

Result<Reply> reset_db(Ctx& c) {
    Db& db = c.db();
    ForeignKeysOff checks_off = TRY(ForeignKeysOff::begin(db));
    Result<fs::path> emptied = empty_books(c);
    fs::path safety = TRY(unless_damaged(db, then_closed(std::move(emptied), checks_off.restore())));
    (void)db.exec("VACUUM");  // only reclaims space
    return Reply(
        json{{"after_counts", table_counts(db, {"members", "donations", "expenses", "journal_entries", "cash_book"})},
             {"backup_file", safety.string()},
             {"data_period", data_period(db)},
             {"message", "DB를 기본 상태로 초기화했습니다."},
             {"success", true}});
}

}  // namespace

void bind_restore_routes(RouteBinder& r) {
    r.on("POST /api/backup/restore", restore_db);
    r.on("POST /api/backup/reset-clean", reset_db);
}

}  // namespace selvane
