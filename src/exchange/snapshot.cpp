#include "exchange/snapshot.h"

#include <cerrno>

#include "exchange/files.h"
#include "store/errors.h"
#include "store/values.h"

namespace selvane {

Status copy_database(Db& db, const fs::path& dest) {
    remove_side_files(dest);
    Status st = [&]() -> Status {
        auto out = TRY(Db::open(dest.string()));
        // A new file that is deleted on failure needs no rollback journal.
        TRY_S(out->exec("PRAGMA journal_mode=OFF"));
        sqlite3_backup* b = sqlite3_backup_init(out->raw(), "main", db.raw(), "main");
        if (!b) return out->last_error();
        int rc = sqlite3_backup_step(b, -1);
        int fin = sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE || fin != SQLITE_OK) return out->last_error();
        return {};
    }();
    if (!st.ok()) remove_db_files(dest);
    else remove_side_files(dest);
    return st;
}

Result<fs::path> snapshot_to(Db& db, const fs::path& dir, const std::string& stem, OnExisting mode) {
    fs::path tmp = scratch_path(dir, "snapshot");
    TRY_S(copy_database(db, tmp));
    auto give_up = [&](Error e) -> Result<fs::path> {
        remove_db_files(tmp);
        return e;
    };
    if (mode == OnExisting::Replace) {
        fs::path target = dir / (stem + ".db");
        if (::rename(tmp.c_str(), target.c_str()) != 0) return give_up(os_error(errno));
        return target;
    }
    auto target_r = free_name(dir, stem);
    if (!target_r.ok()) return give_up(target_r.error());
    fs::path target = target_r.value();
    if (::rename(tmp.c_str(), target.c_str()) != 0) return give_up(os_error(errno));
    return target;
}

Result<fs::path> free_name(const fs::path& dir, const std::string& stem) {
    // true when the name is free; an unreadable folder is an error, not a
    // reason to try the next name forever.
    auto free = [](const fs::path& p) -> Result<bool> {
        for (const fs::path& f : {p, side_file(p, "-wal"), side_file(p, "-shm"), side_file(p, "-journal")}) {
            std::error_code ec;
            fs::file_status st = fs::symlink_status(f, ec);
            if (st.type() == fs::file_type::not_found) continue;
            if (ec) return os_error(ec);
            return false;
        }
        return true;
    };
    for (int n = 0; n < 10000; ++n) {
        fs::path p = dir / (stem + (n ? "_" + std::to_string(n) : std::string()) + ".db");
        if (TRY(free(p))) return p;
    }
    return os_error(EEXIST);
}

Result<fs::path> safety_copy(Ctx& c, const std::string& prefix) {
    fs::path dir = TRY(backup_dir(c.root()));
    return snapshot_to(c.db(), dir, prefix + local_stamp(), OnExisting::KeepBoth);
}

}  // namespace selvane
