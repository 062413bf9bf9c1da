// The engine's exclusive lock on a database file, held while its side files
// are set aside or the file is written over without a connection that reads
// it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "store/db.h"
#include "store/status.h"

struct sqlite3_file;

namespace selvane {

// Every connection in write-ahead mode holds a shared lock on the database
// file from its first read until it closes, and every opening takes one
// before it looks for the log. While a hold lives, the file has no other user
// and gets none: openings wait, as for any lock, within their busy time. The
// lock is taken on a connection of the hold's own that reads nothing, through
// the engine's file layer, which keeps the locks of every connection of this
// process on one file together; so the hold reads and writes the file through
// that same layer too, never through a descriptor of its own, whose closing
// would let go of the process's locks on the file.
class FileHold {
public:
    // nullopt when another connection, of this process or another, has the
    // file open or is opening it, or the file cannot be opened (it is never
    // created).
    static std::optional<FileHold> take(const std::string& path);
    FileHold(FileHold&& other) noexcept;
    FileHold& operator=(FileHold&&) = delete;
    FileHold(const FileHold&) = delete;
    ~FileHold();

    // Moves the "-wal" and "-shm" files into the backups folder beside the
    // file, under new names; a side file that cannot be moved stays. Only on
    // a hold that has not settled the log.
    void set_aside_side_files() const;
    // Gives each side file that cannot be opened for writing a copy of
    // itself, byte for byte, that can, under its own name: the log keeps
    // every committed frame, and the engine writes through the side files
    // again. (The engine makes them with the permissions of the books file,
    // so books once read-only leave side files that refuse every write, and
    // a data folder copied while the program ran may carry them.) A side
    // file that cannot be replaced (in a folder without write permission)
    // stays as it is.
    void mend_side_files() const;
    // Ends the hold the way the engine closes the last connection of a file:
    // a copy of the side files goes into the backups folder, then the log's
    // committed work is written into the file and the side files are
    // removed, all while the lock is held. Another copy of the program may
    // have left committed work in the log: it stays in the books. A log that
    // cannot be read stays as it is.
    void settle_log() &&;
    // The file's bytes as they lie on the disk, handed to `take` in order, a
    // piece of at most 64 KiB at a time: the memory it needs does not grow
    // with the file. The first failure of `take` ends it and is the result.
    Status read(const std::function<Status(const std::string&)>& take) const;
    // Writes the database file at `source` (whole pages of `page_size`) over
    // the file, page by page as it reads them, and syncs it. The header goes
    // first and comes back last: until then the file is no database at all,
    // so that an end in between leaves it damaged, never a mix of old and
    // new pages that could pass for books.
    Status write_over(const std::filesystem::path& source, int64_t page_size) const;

private:
    FileHold(std::unique_ptr<Db> db, sqlite3_file* file) : db_(std::move(db)), file_(file) {}
    std::unique_ptr<Db> db_;
    sqlite3_file* file_ = nullptr;
};

}  // namespace selvane
