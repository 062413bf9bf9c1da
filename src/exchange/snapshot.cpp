/*
 * Makes consistent copies of databases through the engine's backup. copy_database writes one copy
 * to a fresh path and clears its side files. snapshot_to lands that copy under a scratch name, can
 * run a quick check on its own read-only connection, then renames it into place. safety_copy feeds
 * snapshot_to from a separate connection on the live file. read_with_log runs copy_database on
 * copies in a private folder, so that a leftover log is folded into the bytes it returns.
 */
#include "exchange/snapshot.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "store/clock.h"
#include "store/errors.h"
#include "store/os_files.h"

namespace selvane {

Status copy_database(Db& db, const fs::path& dest) {
    // Side files left by an earlier file of this name are dropped first, so that none is paired
    // with the new copy.
    remove_side_files(dest);
    Status st = db.backup_to(dest.string());
    // On failure the partial file goes with its side files, so nothing is left at dest; on success
    // only the side files that the backup's connection may leave are dropped.
    if (!st.ok()) remove_db_files(dest);
    else remove_side_files(dest);
    return st;
}

Result<std::string> read_with_log(const fs::path& path) {
    std::error_code ec;
    std::vector<const char*> logs;
    uintmax_t total = 0;
    for (const char* suffix : {kWalSuffix, kJournalSuffix}) {
        fs::path side = side_file(path, suffix);
        // A side file that is missing, empty or of unreadable size adds nothing; a zero-byte log,
        // for one, is skipped.
        if (!fs::is_regular_file(side, ec) || fs::file_size(side, ec) == 0 || ec) continue;
        logs.push_back(suffix);
        total += fs::file_size(side, ec);
    }
    if (logs.empty()) return read_file(path);
    if (!fs::is_regular_file(path, ec)) return read_file(path);  // its own error text
    total += fs::file_size(path, ec);
    // Main file and logs count together: a file of 90 and a log of 20 against a limit of 100 are
    // refused, since 110 > 100.
    if (total > kWholeFileLimit) return fail(too_large_text(total, kWholeFileLimit));

    const fs::path dir = TRY(make_private_folder(kReadFolderPattern));
    // The work runs in a lambda so that every early TRY return still reaches remove_tree below.
    auto result = [&]() -> Result<std::string> {
        const fs::path copy = dir / kChosenCopy;
        TRY_S(copy_path(path, copy));
        // The logs are copied under the copy's name, so that opening the copy reads them as its
        // own.
        for (const char* suffix : logs) TRY_S(copy_path(side_file(path, suffix), side_file(copy, suffix)));
        const fs::path snap = dir / kChosenSnapshot;
        {
            auto db = TRY(Db::open(copy.string()));
            TRY_S(copy_database(*db, snap));
        }
        return read_file(snap);
    }();
    remove_tree(dir);
    return result;
}

namespace {

// Whether the engine's quick check of the file answers "ok".
bool sound_file(const fs::path& file) {
    auto copy = Db::open(file.string(), Db::kReadOnlyFlags);
    return copy.ok() && copy.value()->quick_check().sound();
}

}  // namespace

Result<fs::path> snapshot_to(Db& db, const fs::path& dir, const std::string& stem, OnExisting mode, CopyCheck check) {
    fs::path tmp = scratch_path(dir, kSnapshotScratch);
    if (Status copied = copy_database(db, tmp); !copied.ok()) {
        // A backup the engine cannot make because it finds the books damaged gets the same refusal
        // as a copy that fails the check.
        if (check == CopyCheck::sound && copied.error().damage) return fail(kUnsoundCopyText);
        return copied.error();
    }
    // Every failure after the scratch copy exists removes it and its side files.
    auto give_up = [&](Error e) -> Result<fs::path> {
        remove_db_files(tmp);
        return e;
    };
    if (check == CopyCheck::sound) {
        const bool sound = sound_file(tmp);
        remove_side_files(tmp);  // the check's connection may leave them
        if (!sound) return give_up(fail(kUnsoundCopyText));
    }
    fs::path target = dir / (stem + ".db");
    if (mode == OnExisting::KeepBoth) {
        auto free = free_name(dir, stem);
        if (!free.ok()) return give_up(free.error());
        target = free.value();
    }
    // With Replace the rename replaces an existing dir/<stem>.db.
    if (Status st = rename_path(tmp, target); !st.ok()) return give_up(st.error());
    // The copy's name lasts before anything goes on to change the books.
    TRY_S(sync_path(dir));
    return target;
}

Result<fs::path> free_name(const fs::path& dir, const std::string& stem) {
    // true when the name is free; an unreadable folder is an error, not a
    // reason to try the next name forever.
    auto free = [](const fs::path& p) -> Result<bool> {
        // A name is taken when the main file or any of its three side files exists, even as a
        // broken link, since symlink_status does not follow it.
        for (const fs::path& f :
             {p, side_file(p, kWalSuffix), side_file(p, kShmSuffix), side_file(p, kJournalSuffix)}) {
            std::error_code ec;
            fs::file_status st = fs::symlink_status(f, ec);
            if (st.type() == fs::file_type::not_found) continue;
            if (ec) return os_error(ec);
            return false;
        }
        return true;
    };
    // Tries stem.db, stem_1.db … stem_9999.db: with stem.db and stem_1.db taken, stem_2.db comes
    // back; with all 10000 taken, EEXIST.
    for (int n = 0; n < 10000; ++n) {
        fs::path p = dir / (stem + (n ? "_" + std::to_string(n) : std::string()) + ".db");
        if (TRY(free(p))) return p;
    }
    return os_error(EEXIST);
}

Result<std::unique_ptr<Db>> committed_books(const fs::path& books) { return Db::open(books.string()); }

Result<fs::path> safety_copy(const fs::path& books, const fs::path& root, const std::string& prefix) {
    fs::path dir = TRY(backup_dir(root));
    // The last committed books, while the live connection holds the write
    // lock of the change about to be made.
    auto committed = TRY(committed_books(books));
    // KeepBoth gives a suffix when two safety copies get the same stamp.
    return snapshot_to(*committed, dir, prefix + local_stamp(), OnExisting::KeepBoth);
}

}  // namespace selvane
