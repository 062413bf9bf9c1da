// Restoring the books from an uploaded database file, and resetting them to
// the chart of accounts and settings alone.
#include "exchange/restore.h"

#include <algorithm>
#include <string>
#include <vector>

#include "exchange/snapshot.h"
#include "exchange/upload.h"
#include "reports/data_period.h"
#include "store/errors.h"
#include "store/os_files.h"
#include "store/schema.h"

namespace selvane {

namespace {

// Checks the upload and gives it the whole set-up of an opening of the books
// (integrity probe, schema, migrations, repairs) under its own name, then
// closes it. Nothing of the live books is touched.
Status prepare_upload(AppState& app, const fs::path& upload) {
    {
        auto probe = TRY(Db::open(upload.string()));
        TRY_S(check_database(*probe));
        // The tables that every file of this program, old or new, holds.
        TRY_S(check_tables(
            *probe, {"account_structure", "members", "journal_entries", "journal_details", "donations", "expenses"}));
        TRY_S(refuse_foreign_objects(*probe));
    }
    if (!app.open_books) return fail("books opener not set");
    TRY(app.open_books(upload.string()));
    return {};
}

// The program's tables, all of which a restore replaces.
const char* const kBookTables[] = {
    "account_structure", "budget_plan",    "members",   "journal_entries", "journal_details",
    "donations",         "expenses",       "cash_book", "church_settings", "member_annual_donations",
    "donation_receipts", "system_settings"};

// The columns that `table` has both in the live books and in the attached
// upload, in the live books' order.
Result<std::string> shared_columns(Db& db, const char* table) {
    const std::vector<std::string> uploaded = TRY(db.columns(table, "upload"));
    std::string cols;
    for (const std::string& name : TRY(db.columns(table, "main")))
        if (std::find(uploaded.begin(), uploaded.end(), name) != uploaded.end())
            cols += (cols.empty() ? "\"" : ", \"") + name + "\"";
    return cols;
}

// Replaces the live books with the attached upload's in one transaction and
// returns the safety copy, taken once the transaction holds the write lock:
// it holds exactly the books that are replaced, and a second copy of the
// program, which waits for the lock, writes into the new books after it.
Result<fs::path> replace_with_upload(Ctx& c) {
    Db& db = c.db();
    auto tx = TRY(Transaction::begin(db));
    TRY_S(drop_foreign_objects(db));
    for (const char* t : kBookTables) {
        const std::string cols = TRY(shared_columns(db, t));
        TRY(db.run(std::string("DELETE FROM main.") + t));
        TRY(db.run(std::string("INSERT INTO main.") + t + " (" + cols + ") SELECT " + cols + " FROM upload." + t));
    }
    TRY(db.run("DELETE FROM main.sqlite_sequence"));
    TRY(db.run("INSERT INTO main.sqlite_sequence (name, seq) SELECT name, seq FROM upload.sqlite_sequence"));
    fs::path safety = TRY(safety_copy(c, kBeforeRestorePrefix));
    TRY_S(tx.commit());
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
    auto tx = TRY(Transaction::begin(db));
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
    const fs::path& upload = taken.path();
    TRY_S(prepare_upload(c.app, upload));
    Db& db = c.db();
    AttachedDb attached = TRY(AttachedDb::attach(db, upload.string(), "upload"));
    Result<fs::path> replaced = replace_with_upload(c);
    fs::path safety = TRY(then_closed(std::move(replaced), attached.detach()));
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
