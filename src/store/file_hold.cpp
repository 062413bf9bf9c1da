#include "store/file_hold.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "store/clock.h"
#include "store/os_files.h"

namespace fs = std::filesystem;

namespace selvane {

namespace {

// The text of a failed call of the file layer.
Status file_status(int rc) {
    if (rc == SQLITE_OK) return {};
    return fail(sqlite3_errstr(rc));
}

// The most bytes one read takes: the engine's file layer reads and writes at
// most a page of the largest size at a time.
constexpr int64_t kChunk = 65536;

}  // namespace

std::optional<FileHold> FileHold::take(const std::string& path) {
    auto db = Db::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    if (!db.ok()) return std::nullopt;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db.value()->raw(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return std::nullopt;
    // The shared lock first, as the engine climbs; then the exclusive one,
    // which another user's shared lock refuses at once.
    if (file->pMethods->xLock(file, SQLITE_LOCK_SHARED) != SQLITE_OK ||
        file->pMethods->xLock(file, SQLITE_LOCK_EXCLUSIVE) != SQLITE_OK) {
        file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
        return std::nullopt;
    }
    // A file renamed away while it was opened is no longer the one at the path.
    int moved = 0;
    if (sqlite3_file_control(db.value()->raw(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved) {
        file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
        return std::nullopt;
    }
    return FileHold(std::move(db.value()), file);
}

FileHold::FileHold(FileHold&& other) noexcept : db_(std::move(other.db_)), file_(std::exchange(other.file_, nullptr)) {}

FileHold::~FileHold() {
    if (file_) file_->pMethods->xUnlock(file_, SQLITE_LOCK_NONE);
    // The connection closes after the lock is let go: it took none itself.
}

namespace {

// Moves (or copies) each side file of the database into the backups folder
// beside it, under a name of its own; failures leave it where it is.
void side_files_to_backups(const fs::path& db_path, bool move) {
    const fs::path root = db_path.parent_path().empty() ? fs::path(".") : db_path.parent_path();
    const std::string stamp = local_stamp();
    for (const char* suffix : {kWalSuffix, kShmSuffix}) {
        const fs::path side = side_file(db_path, suffix);
        std::error_code ec;
        if (!fs::exists(side, ec)) continue;
        auto dir = backup_dir(root);
        if (!dir.ok()) return;
        for (int n = 0; n < 1000; ++n) {
            fs::path target =
                dir.value() / (side.filename().string() + "." + stamp + (n ? "_" + std::to_string(n) : ""));
            if (fs::exists(target, ec)) continue;
            (void)(move ? rename_path(side, target) : copy_path(side, target));
            break;
        }
    }
}

}  // namespace

void FileHold::set_aside_side_files() const { side_files_to_backups(db_->path(), true); }

void FileHold::settle_log() && {
    // Copied before the hold's connection opens them: a descriptor of the
    // shared-memory file that this process closed would let go of its locks.
    side_files_to_backups(db_->path(), false);
    // Opens the log, as a reader, under the lock the hold has.
    (void)db_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    // Closing takes the exclusive lock, which it has, writes the log into
    // the file and removes both side files; then it lets go of the lock.
    file_ = nullptr;
    db_.reset();
}

Result<std::string> FileHold::read() const {
    sqlite3_int64 size = 0;
    TRY_S(file_status(file_->pMethods->xFileSize(file_, &size)));
    if (uint64_t(size) > kWholeFileLimit) return fail(too_large_text(uint64_t(size), kWholeFileLimit));
    std::string bytes(size_t(size), '\0');
    for (int64_t at = 0; at < size; at += kChunk) {
        const int n = int(std::min<int64_t>(kChunk, size - at));
        TRY_S(file_status(file_->pMethods->xRead(file_, bytes.data() + at, n, at)));
    }
    return bytes;
}

Status FileHold::write_over(const std::string& bytes, int64_t page_size) const {
    const int64_t size = int64_t(bytes.size());
    if (page_size < 512 || page_size > kChunk || size < page_size || size % page_size)
        return fail("not a whole database file");
    // Page by page, as the engine writes.
    auto write = [&](const char* data, int64_t n, int64_t at) -> Status {
        for (int64_t done = 0; done < n; done += page_size)
            TRY_S(file_status(
                file_->pMethods->xWrite(file_, data + done, int(std::min(page_size, n - done)), at + done)));
        return {};
    };
    auto sync = [&] { return file_status(file_->pMethods->xSync(file_, SQLITE_SYNC_NORMAL)); };
    // No header: the file is no database until the header is written last,
    // in one write, with every other byte in place.
    constexpr int64_t kHeader = 100;
    const std::string no_header(kHeader, '\0');
    TRY_S(write(no_header.data(), kHeader, 0));
    TRY_S(sync());
    TRY_S(write(bytes.data() + page_size, size - page_size, page_size));
    TRY_S(file_status(file_->pMethods->xTruncate(file_, size)));
    TRY_S(write(bytes.data() + kHeader, page_size - kHeader, kHeader));
    TRY_S(sync());
    TRY_S(write(bytes.data(), kHeader, 0));
    return sync();
}

}  // namespace selvane
