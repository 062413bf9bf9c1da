// Restoring the books from an uploaded database file, and resetting them to
// the chart of accounts and settings alone.
#include "exchange/exchange.h"
#include "exchange/files.h"
#include "exchange/snapshot.h"
#include "exchange/upload.h"
#include "reports/data_period.h"
#include "store/errors.h"
#include "store/schema.h"
#include "store/values.h"

namespace selvane {

namespace {

Result<int64_t> page_size(Db& db) { return db.one_i64("PRAGMA main.page_size"); }

// Checks the upload and gives it the whole set-up of an opening (integrity
// probe, schema, migrations, repairs) under its own name, with the live
// file's page size; returns it open. Nothing of the live books is touched.
Result<std::unique_ptr<Db>> prepare_upload(const fs::path& upload, int64_t live_page_size) {
    {
        auto probe = TRY(Db::open(upload.string()));
        TRY_S(check_database(*probe));
        // The tables that every file of this program, old or new, holds.
        TRY_S(check_tables(*probe, {"account_structure", "members", "journal_entries", "journal_details", "donations",
                                    "expenses"}));
        TRY_S(refuse_foreign_objects(*probe));
        // The engine copies pages as they are into a log-mode file, so the
        // sizes must agree; a rebuild changes the upload's.
        if (TRY(page_size(*probe)) != live_page_size)
            TRY_S(probe->exec("PRAGMA journal_mode=DELETE; PRAGMA page_size=" + std::to_string(live_page_size) +
                              "; VACUUM;"));
    }
    return open_db(upload.string());
}

// Puts the prepared upload's books in place of the live ones inside the live
// file, as one transaction of the engine: a crash leaves the old books or the
// new ones, and another copy of the program with the file open reads the new
// books through its ordinary locking.
Status copy_books_into(Db& from, Db& live) {
    sqlite3_backup* b = sqlite3_backup_init(live.raw(), "main", from.raw(), "main");
    if (!b) return live.last_error();
    int rc;
    do {
        rc = sqlite3_backup_step(b, -1);
    } while (rc == SQLITE_OK);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) return live.last_error();
    return {};
}

const char* const kResetTables[] = {"journal_details", "journal_entries", "cash_book",
                                    "donations",       "expenses",        "member_annual_donations",
                                    "donation_receipts", "members",       "budget_plan"};

// Empties the books in one transaction and returns the safety copy, taken
// once the transaction holds the write lock, so it holds exactly the books
// that are emptied. Triggers and views, which the program never creates, go
// too: the emptied books are the program's own again.
Result<fs::path> empty_books(Ctx& c) {
    Db& db = c.db();
    auto tx = TRY(Transaction::begin(db));
    std::string names;
    for (const char* t : kResetTables) {
        TRY(db.run(std::string("DELETE FROM ") + t));
        names += std::string(names.empty() ? "" : ",") + "'" + t + "'";
    }
    TRY(db.run("DELETE FROM sqlite_sequence WHERE name IN (" + names + ")"));
    TRY_S(drop_foreign_objects(db));
    fs::path safety = TRY(safety_copy(c, "backup_before_reset_"));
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

Result<Reply> restore_db(Ctx& c) {
    fs::path upload = TRY(take_upload(c, "uploaded_restore.db"));
    UploadGuard guard(upload);
    auto prepared = TRY(prepare_upload(upload, TRY(page_size(c.db()))));
    fs::path safety = TRY(safety_copy(c, "backup_before_restore_"));
    TRY_S(copy_books_into(*prepared, c.db()));
    prepared.reset();
    return Reply(json{{"backup_file", safety.string()},
                      {"data_period", data_period(c.db())},
                      {"message", "Database restored"},
                      {"success", true}});
}

Result<Reply> reset_db(Ctx& c) {
    Db& db = c.db();
    TRY_S(db.exec("PRAGMA foreign_keys=OFF"));
    Result<fs::path> emptied = empty_books(c);
    (void)db.exec("PRAGMA foreign_keys=ON");
    fs::path safety = TRY(std::move(emptied));
    (void)db.exec("VACUUM");  // only reclaims space
    return Reply(json{{"after_counts", table_counts(db, {"members", "donations", "expenses", "journal_entries", "cash_book"})},
                      {"backup_file", safety.string()},
                      {"data_period", data_period(db)},
                      {"message", "DB를 기본 상태로 초기화했습니다."},
                      {"success", true}});
}

}  // namespace selvane
