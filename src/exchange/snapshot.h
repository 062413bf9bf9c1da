// Consistent copies of the live database. The database runs with a
// write-ahead log, so a copy of the main file alone could lack committed work;
// every copy goes through SQLite's online backup instead.
#pragma once

#include <filesystem>
#include <string>

#include "api/route.h"
#include "store/db.h"

namespace selvane {

// Writes a snapshot of db's main database into a new file at dest (which must
// not exist); on failure nothing is left at dest.
Status copy_database(Db& db, const fs::path& dest);

// The bytes of a chosen file, as read_file gives them; but when a
// write-ahead log or rollback journal lies beside it (a data folder copied
// while the program ran), the bytes of a snapshot of file and log read
// through the engine, on copies in a private temporary folder, so the chosen
// files are never changed. Larger than kWholeFileLimit together: refused.
Result<std::string> read_with_log(const fs::path& path);

enum class OnExisting {
    Replace,   // a file of the same name is replaced (atomically)
    KeepBoth,  // a suffix "_1", "_2", ... keeps earlier files
};

// dir/<stem>.db, or with the first suffix "_1", "_2", ... whose database file
// and side files are all free. Callers hold the request lock.
Result<fs::path> free_name(const fs::path& dir, const std::string& stem);

// Whether a copy must pass the engine's quick check before it takes its
// name: a backup must be one that a restore takes; a safety copy holds the
// replaced books as they were, damage and all.
enum class CopyCheck { as_it_is, sound };

// The refusal of a backup whose copy fails the engine's quick check.
inline constexpr char kUnsoundCopyText[] =
    "백업 사본이 무결성 검사를 통과하지 못해 저장하지 않았습니다. 장부 파일이 손상되었을 수 있으니 "
    "시스템 설정 → 복원에서 백업 파일로 장부를 되살려 주세요.";

// Snapshot into dir/<stem>.db; returns the path written. With
// CopyCheck::sound a copy that fails the check (or cannot be made because
// the engine finds the books damaged) is removed and refused with
// kUnsoundCopyText, and a file of that name stays as it was.
Result<fs::path> snapshot_to(Db& db, const fs::path& dir, const std::string& stem, OnExisting mode,
                             CopyCheck check = CopyCheck::as_it_is);

// A connection of its own on the live books (the file at `books`). It reads
// the last committed books, also while the live connection holds the
// request's write lock, and the engine copies no database from a connection
// that holds a write transaction: every copy of the live books is read
// through one of these.
Result<std::unique_ptr<Db>> committed_books(const fs::path& books);

// The safety copy taken before the live books (the file at `books`) are
// replaced or emptied: backups/<prefix><time stamp>.db under the data root,
// never overwriting an earlier one, read through a connection of its own, so
// it holds the last committed books even while the live connection holds the
// write lock; it never touches the live connection. A failure stops the
// caller before it changes anything.
Result<fs::path> safety_copy(const fs::path& books, const fs::path& root, const std::string& prefix);

}  // namespace selvane
