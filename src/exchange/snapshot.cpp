#include "exchange/snapshot.h"

#include <unistd.h>

#include <cerrno>

#include "exchange/files.h"
#include "store/errors.h"
#include "store/values.h"

namespace selvane {

Status copy_database(Db& db, const fs::path& dest) {
    remove_side_files(dest);
    Status st = [&]() -> Status {
        auto out = TRY(Db::open(dest.string()));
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
    for (int n = 0; n < 10000; ++n) {
        fs::path target = dir / (stem + (n ? "_" + std::to_string(n) : std::string()) + ".db");
        // link() never replaces an existing name.
        if (::link(tmp.c_str(), target.c_str()) == 0) {
            ::unlink(tmp.c_str());
            return target;
        }
        if (errno == EEXIST) continue;
        // File systems without hard links: we run under the request lock, so
        // a test for the name followed by a rename is enough here.
        std::error_code ec;
        if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) continue;
        if (::rename(tmp.c_str(), target.c_str()) != 0) return give_up(os_error(errno));
        return target;
    }
    return give_up(os_error(EEXIST));
}

Result<fs::path> safety_copy(Ctx& c, const std::string& prefix) {
    fs::path dir = TRY(backup_dir(c.root()));
    return snapshot_to(c.db(), dir, prefix + local_stamp(), OnExisting::KeepBoth);
}

}  // namespace selvane
