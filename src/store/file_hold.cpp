#include "store/file_hold.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// The most bytes one read takes, and the largest page: the engine's file
// layer reads and writes at most a page of the largest size at a time.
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

namespace {

// Whether the file refuses to be opened for writing by this process. The
// descriptor of the test is closed at once: under the hold no connection of
// this process has the side files open, so no lock of the engine goes with it.
bool refuses_writing(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

// The file replaced by a copy of its bytes, a piece at a time.
Status replace_with_copy(const fs::path& file) {
    FileReader in = TRY(FileReader::open(file));
    return write_file_replacing(file, [&in](FileWriter& out) -> Status {
        for (;;) {
            const std::string piece = TRY(in.read(size_t(kChunk)));
            if (piece.empty()) return {};
            TRY_S(out.write(piece));
        }
    });
}

}  // namespace

void FileHold::mend_side_files() const {
    for (const char* suffix : kSideSuffixes) {
        const fs::path side = side_file(db_->path(), suffix);
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(side, ec)) && refuses_writing(side)) (void)replace_with_copy(side);
    }
}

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

Status FileHold::read(const std::function<Status(const std::string&)>& take) const {
    sqlite3_int64 size = 0;
    TRY_S(file_status(file_->pMethods->xFileSize(file_, &size)));
    std::string piece;
    for (int64_t at = 0; at < size; at += kChunk) {
        piece.resize(size_t(std::min<int64_t>(kChunk, size - at)));
        TRY_S(file_status(file_->pMethods->xRead(file_, piece.data(), int(piece.size()), at)));
        TRY_S(take(piece));
    }
    return {};
}

Status FileHold::write_over(const fs::path& source, int64_t page_size) const {
    FileReader in = TRY(FileReader::open(source));
    const int64_t size = in.size();
    constexpr char kNotWhole[] = "not a whole database file";
    if (page_size < 512 || page_size > kChunk || size < page_size || size % page_size) return fail(kNotWhole);
    // The source's next page; one that ends early is no whole file.
    auto next_page = [&]() -> Result<std::string> {
        std::string page = TRY(in.read(size_t(page_size)));
        if (int64_t(page.size()) != page_size) return fail(kNotWhole);
        return page;
    };
    auto write = [&](const char* data, int64_t n, int64_t at) {
        return file_status(file_->pMethods->xWrite(file_, data, int(n), at));
    };
    auto sync = [&] { return file_status(file_->pMethods->xSync(file_, SQLITE_SYNC_NORMAL)); };
    // The first page waits in memory for the end; the others go one by one,
    // as the engine writes them.
    const std::string first = TRY(next_page());
    // No header: the file is no database until the header is written last,
    // in one write, with every other byte in place.
    constexpr int64_t kHeader = 100;
    const std::string no_header(kHeader, '\0');
    TRY_S(write(no_header.data(), kHeader, 0));
    TRY_S(sync());
    for (int64_t at = page_size; at < size; at += page_size) {
        const std::string page = TRY(next_page());
        TRY_S(write(page.data(), page_size, at));
    }
    TRY_S(file_status(file_->pMethods->xTruncate(file_, size)));
    TRY_S(write(first.data() + kHeader, page_size - kHeader, kHeader));
    TRY_S(sync());
    TRY_S(write(first.data(), kHeader, 0));
    return sync();
}

}  // namespace selvane
