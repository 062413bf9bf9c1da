// Restoring books that could not be opened because they are damaged: the
// state holds no connection, and the engine cannot write into a file whose
// first page it cannot read.
#pragma once

#include <filesystem>

#include "api/state.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

// The page size that restored books get when the live books cannot be read
// to learn theirs: the engine's default, which this program's books have.
inline constexpr int64_t kUnopenedPageSize = 4096;

// Writes the checked restored books over the live file while no other
// connection uses it or can begin to (a FileHold, waited for within the busy
// time): first the safety copy of the damaged file as it lies on the disk
// and its side files into the backups folder, then the restored books, both
// a piece at a time, so that books of any size pass with the same memory.
// Then opens them as the live books. Returns the safety copy. An end in
// between leaves the file damaged (the restore can be repeated) or restored.
// The caller has found them damaged under the data root's lock, which keeps
// any other copy's restore out until it returns. While another connection
// keeps the file open: kUploadsBusyText.
Result<std::filesystem::path> restore_unopened_books(AppState& app, Db& restored);

}  // namespace selvane
