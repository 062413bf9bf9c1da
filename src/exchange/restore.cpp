// Restoring the books from an uploaded database file, and resetting them to
// the chart of accounts and settings alone.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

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

bool same_device(const fs::path& a, const fs::path& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// Puts the checked upload in place of the live database file and reopens it;
// returns the safety copy of the previous books. The previous file, closed
// (so its log is folded in) and moved into the backups folder, is itself the
// safety copy; only when that folder lies on another file system is a
// snapshot copied there first. On any failure the previous file is put back
// and reopened, so the program keeps a working connection to the books it had.
Result<fs::path> swap_in(Ctx& c, const fs::path& upload) {
    AppState& app = c.app;
    const fs::path live = app.db_path;
    const fs::path dir = TRY(backup_dir(c.root()));
    const std::string stem = "backup_before_restore_" + local_stamp();
    const bool move_aside = same_device(live.parent_path(), dir);
    fs::path safety, aside;
    if (move_aside) {
        safety = aside = TRY(free_name(dir, stem));
    } else {
        safety = TRY(snapshot_to(c.db(), dir, stem, OnExisting::KeepBoth));
        aside = TRY(free_name(live.parent_path(), "." + live.filename().string() + ".before-restore"));
    }
    // The placeholder stands in while no connection may hold the file open.
    auto placeholder = TRY(Db::open(":memory:"));
    std::unique_ptr<Db> previous = std::move(app.db);
    app.db = std::move(placeholder);
    previous.reset();  // closes the live file, folding its log into it

    auto reopen_live = [&](Error why) -> Error {
        auto db = open_db(live.string());
        if (!db.ok()) return fail(why.text + "; reopening the previous database failed: " + db.text());
        app.db = std::move(db.value());
        return why;
    };
    if (Status st = move_db_files(live, aside); !st.ok()) {
        (void)move_db_files(aside, live);  // whatever moved goes back
        return reopen_live(st.error());
    }
    auto put_back = [&](Error why) -> Error {
        remove_db_files(live);
        if (Status st = move_db_files(aside, live); !st.ok())
            return fail(why.text + "; the previous database is kept at " + aside.string() + ": " + st.text());
        return reopen_live(std::move(why));
    };
    if (Status st = rename_file(upload, live); !st.ok()) return put_back(st.error());
    auto fresh = open_db(live.string());
    if (!fresh.ok()) return put_back(fresh.error());
    app.db = std::move(fresh.value());
    if (!move_aside) remove_db_files(aside);
    return safety;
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
    fs::path safety = TRY(swap_in(c, upload));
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
