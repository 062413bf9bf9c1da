#include "exchange/unopened_books.h"

#include <optional>

#include "exchange/snapshot.h"
#include "exchange/reopen_books.h"
#include "store/clock.h"
#include "store/file_hold.h"
#include "store/filenames.h"
#include "store/os_files.h"

namespace selvane {

namespace {

// The restored books as one database file, a snapshot of them in a scratch
// file of the data root, which the hold copies over the live file page by
// page; removed, with its side files, when it goes out of scope.
struct RestoredFile {
    fs::path path;
    ~RestoredFile() { remove_db_files(path); }
};

}  // namespace

Result<fs::path> restore_unopened_books(AppState& app, Db& restored) {
    const RestoredFile source{scratch_path(app.root, kSnapshotScratch)};
    TRY_S(copy_database(restored, source.path));
    const int64_t page_size = TRY(restored.page_size());
    const fs::path dir = TRY(backup_dir(app.root));
    fs::path safety;
    {
        std::optional<FileHold> hold;
        (void)retry_within(kBusyWait, [&] {
            if (auto taken = FileHold::take(app.db_path.string())) hold.emplace(std::move(*taken));
            return hold.has_value();
        });
        if (!hold) return busy_books();  // another copy of the program has them open
        safety = TRY(free_name(dir, kBeforeRestorePrefix + local_stamp()));
        // A piece at a time, however large the damaged books are.
        TRY_S(write_file_replacing(safety, [&hold](FileWriter& out) {
            return hold->read([&out](const std::string& piece) { return out.write(piece); });
        }));
        hold->set_aside_side_files();
        TRY_S(hold->write_over(source.path, page_size));
    }
    if (!app.open_books) return fail("books opener not set");
    app.db = TRY(app.open_books(app.db_path.string()));
    return safety;
}

}  // namespace selvane
