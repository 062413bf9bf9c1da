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

// The restored books as one file's bytes, read from a snapshot of them.
Result<std::string> bytes_of(Db& restored, const fs::path& root) {
    const fs::path scratch = scratch_path(root, kSnapshotScratch);
    TRY_S(copy_database(restored, scratch));
    auto bytes = read_file(scratch);
    remove_db_files(scratch);
    return bytes;
}

}  // namespace

Result<fs::path> restore_unopened_books(AppState& app, Db& restored) {
    const std::string bytes = TRY(bytes_of(restored, app.root));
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
        TRY_S(write_file_replacing(safety, TRY(hold->read())));
        hold->set_aside_side_files();
        TRY_S(hold->write_over(bytes, page_size));
    }
    if (!app.open_books) return fail("books opener not set");
    app.db = TRY(app.open_books(app.db_path.string()));
    return safety;
}

}  // namespace selvane
