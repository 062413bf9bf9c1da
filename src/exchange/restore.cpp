// Restoring the books from an uploaded database file, and resetting them to
// the chart of accounts and settings alone.
#include "exchange/restore.h"

#include <algorithm>
#include <string>
#include <vector>

#include "exchange/reopen_books.h"
#include "exchange/restored_books.h"
#include "exchange/snapshot.h"
#include "exchange/unopened_books.h"
#include "exchange/upload.h"
#include "reports/data_period.h"
#include "store/errors.h"
#include "store/os_files.h"
#include "store/own_schema.h"

namespace selvane {

namespace {

// Writes the restored books over the live books, page by page, whatever the
// live file holds (damaged pages are never read), as one transaction: a crash
// leaves the old books or the new ones, and another copy of the program reads
// the new books through its ordinary locking. Returns the safety copy, taken
// once the write lock is held: it holds exactly the books that are replaced,
// and a second copy of the program, which waits for the lock, writes into the
// new books after it. The copy is read through a connection of its own on
// the file, never through the live one, which the engine's copy holds
// meanwhile.
Result<fs::path> write_over_live_books(Db& live, Db& restored, const fs::path& books, const fs::path& root) {
    fs::path safety;
    TRY_S(live.replace_from(restored, [&safety, &books, &root]() -> Status {
        safety = TRY(safety_copy(books, root, kBeforeRestorePrefix));
        return {};
    }));
    return safety;
}

const char* const kResetTables[] = {"journal_details",   "journal_entries", "cash_book",
                                    "donations",         "expenses",        "member_annual_donations",
                                    "donation_receipts", "members",         "budget_plan"};

// Empties the books in one transaction and returns the safety copy, taken
// once the transaction holds the write lock, so it holds exactly the books
// that are emptied. Whatever the program does not make goes first (nothing
// foreign fires on the way), and what it makes in another form is made
// again: the emptied books hold the program's own schema alone.
Result<fs::path> empty_books(Ctx& c) {
    Db& db = c.db();
    auto tx = TRY(c.settled_transaction());
    TRY_S(empty_own_tables(db, kResetTables));
    fs::path safety = TRY(safety_copy(c.app.db_path, c.root(), kBeforeResetPrefix));
    TRY_S(tx.commit());
    return safety;
}

}  // namespace

json table_counts(Db& db, std::initializer_list<const char*> tables) {
    json counts = json::object();
    for (const char* t : tables) {
        auto n = db.one_i64(std::string("SELECT COUNT(*) FROM ") + t);
        counts[t] = n.ok() ? n.value() : 0;
    }
    return counts;
}

namespace {

// Writes the restored books over books that do not open through a
// connection of the restore's own, which reads none of their pages, so that
// another copy of the program that still has them open keeps its connection
// and reads the restored books; books whose first page the engine cannot
// read are written over as a file. Then opens them as the live books.
Result<fs::path> restore_damaged_books(AppState& app, Db& restored) {
    if (auto own = Db::open(app.db_path.string()); own.ok()) {
        Result<fs::path> replaced = write_over_live_books(*own.value(), restored, app.db_path, app.root);
        if (!replaced.ok() && replaced.error().busy) return busy_books();
        if (!replaced.ok() && !own.value()->met_damage()) return replaced.error();
        if (replaced.ok()) {
            own.value().reset();
            app.db = TRY(app.open_books(app.db_path.string()));
            return replaced;
        }
    }
    return restore_unopened_books(app, restored);
}

// The page size of the live books, or when their first page cannot be read
// the engine's default, which this program's books have.
int64_t live_page_size(AppState& app) {
    if (app.db) {
        if (auto size = app.db->page_size(); size.ok()) return size.value();
    } else if (auto own = Db::open(app.db_path.string()); own.ok()) {
        if (auto size = own.value()->page_size(); size.ok()) return size.value();
    }
    return kUnopenedPageSize;
}

Result<Reply> restore_db(Ctx& c) {
    Upload taken = TRY(take_upload(c, kRestoreUpload));
    // Books without a connection may open by now (another copy of the
    // program restored them): they are then restored as open books, their
    // work kept in the safety copy, never written over as damaged ones. The
    // data root's lock, held to the end, keeps other copies' restores out.
    if (!c.app.db) {
        Status reopened = reopen_books_locked(c.app);
        if (!reopened.ok() && reopened.error().busy) return reopened.error();
    }
    fs::path safety;
    {
        RestoredBooks restored = TRY(build_restored_books(c.app, taken.path(), live_page_size(c.app)));
        if (!c.app.db) {  // books that do not open
            safety = TRY(restore_damaged_books(c.app, restored.db()));
        } else {
            Result<fs::path> replaced = write_over_live_books(c.db(), restored.db(), c.app.db_path, c.root());
            // Books whose first page the engine can no longer read, now that the
            // program runs, are restored as books that could not be opened.
            if (!replaced.ok() && live_books_damaged(c.app)) {
                c.app.db.reset();
                replaced = restore_unopened_books(c.app, restored.db());
            }
            safety = TRY(std::move(replaced));
        }
    }  // the scratch books go before the upload's file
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
    fs::path safety = TRY(then_closed(std::move(emptied), checks_off.restore()));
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
