// Restoring the books from an uploaded database file, and resetting them to
// the chart of accounts and settings alone.
#include <cstdio>

#include <cerrno>

#include "exchange/exchange.h"
#include "exchange/files.h"
#include "exchange/snapshot.h"
#include "exchange/upload.h"
#include "reports/data_period.h"
#include "store/errors.h"
#include "store/schema.h"

namespace selvane {

namespace {

Status rename_file(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return os_error(errno);
    return {};
}

// Moves a database file with whatever side files it has.
Status move_db_files(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (const char* suffix : kSideSuffixes) {
        fs::path side = side_file(from, suffix);
        if (fs::symlink_status(side, ec).type() == fs::file_type::not_found) continue;
        TRY_S(rename_file(side, side_file(to, suffix)));
    }
    return rename_file(from, to);
}

// A name beside the live file under which the previous database waits until
// the restored one has opened.
fs::path aside_path(const fs::path& live) {
    std::error_code ec;
    const std::string base = live.string() + ".before-restore-" + local_stamp();
    for (int n = 0;; ++n) {
        fs::path p = base + (n ? "_" + std::to_string(n) : std::string());
        if (fs::symlink_status(p, ec).type() == fs::file_type::not_found) return p;
    }
}

// Puts the checked upload in place of the live database file and reopens it.
// On any failure the previous file is put back and reopened, so the program
// keeps a working connection to the books it had.
Status swap_in(AppState& app, const fs::path& upload) {
    // The placeholder stands in while no connection may hold the file open.
    auto placeholder = TRY(Db::open(":memory:"));
    const fs::path live = app.db_path;
    const fs::path aside = aside_path(live);

    std::unique_ptr<Db> previous = std::move(app.db);
    app.db = std::move(placeholder);
    previous.reset();  // closes the live file, folding its log into it

    auto reopen_live = [&](Error why) -> Status {
        auto db = open_db(live.string());
        if (!db.ok()) return fail(why.text + "; reopening the previous database failed: " + db.text());
        app.db = std::move(db.value());
        return why;
    };

    if (Status st = move_db_files(live, aside); !st.ok()) {
        // Whatever moved goes back before the live file is reopened.
        (void)move_db_files(aside, live);
        return reopen_live(st.error());
    }
    auto put_back = [&](Error why) -> Status {
        remove_db_files(live);
        if (Status st = move_db_files(aside, live); !st.ok())
            return fail(why.text + "; the previous database is kept at " + aside.string() + ": " + st.text());
        return reopen_live(std::move(why));
    };
    if (Status st = rename_file(upload, live); !st.ok()) return put_back(st.error());
    remove_side_files(upload);
    auto fresh = open_db(live.string());
    if (!fresh.ok()) return put_back(fresh.error());
    app.db = std::move(fresh.value());
    remove_db_files(aside);
    return {};
}

const char* const kResetTables[] = {"journal_details", "journal_entries", "cash_book",
                                    "donations",       "expenses",        "member_annual_donations",
                                    "donation_receipts", "members",       "budget_plan"};

Status empty_books(Db& db) {
    auto tx = TRY(Transaction::begin(db));
    std::string names;
    for (const char* t : kResetTables) {
        TRY(db.run(std::string("DELETE FROM ") + t));
        names += std::string(names.empty() ? "" : ",") + "'" + t + "'";
    }
    TRY(db.run("DELETE FROM sqlite_sequence WHERE name IN (" + names + ")"));
    return tx.commit();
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
    {
        auto probe = TRY(Db::open(upload.string()));
        TRY_S(check_database(*probe));
    }
    remove_side_files(upload);
    fs::path safety = TRY(safety_copy(c, "backup_before_restore_"));
    TRY_S(swap_in(c.app, upload));
    return Reply(json{{"backup_file", safety.string()},
                      {"data_period", data_period(c.db())},
                      {"message", "Database restored"},
                      {"success", true}});
}

Result<Reply> reset_db(Ctx& c) {
    fs::path safety = TRY(safety_copy(c, "backup_before_reset_"));
    Db& db = c.db();
    TRY_S(db.exec("PRAGMA foreign_keys=OFF"));
    Status emptied = empty_books(db);
    (void)db.exec("PRAGMA foreign_keys=ON");
    TRY_S(emptied);
    (void)db.exec("VACUUM");  // only reclaims space
    return Reply(json{{"after_counts", table_counts(db, {"members", "donations", "expenses", "journal_entries", "cash_book"})},
                      {"backup_file", safety.string()},
                      {"data_period", data_period(db)},
                      {"message", "DB를 기본 상태로 초기화했습니다."},
                      {"success", true}});
}

}  // namespace selvane
