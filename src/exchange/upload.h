// Uploaded database files: decoding into a temporary file in the data root
// under the data root's lock, and the checks every upload passes before the
// live books are touched.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "api/route.h"
#include "store/os_files.h"

namespace selvane {

// An uploaded database file in the data root. Held from before it is
// written until after it is removed, the lock of the data root keeps a
// restore or import in another copy of the program waiting, so that none
// writes over, checks or takes another's upload. The file and its side files
// are removed when it goes out of scope, and then the lock is let go.
class Upload {
public:
    Upload(FolderLock lock, fs::path path) : lock_(std::move(lock)), path_(std::move(path)) {}
    Upload(Upload&& other) noexcept : lock_(std::move(other.lock_)), path_(std::exchange(other.path_, {})) {}
    Upload& operator=(Upload&&) = delete;
    Upload(const Upload&) = delete;
    ~Upload();
    const fs::path& path() const { return path_; }

private:
    FolderLock lock_;
    fs::path path_;
};

// The answer when another copy of the program kept the data root locked for
// the whole wait, restoring or importing (or stopped while it did).
inline constexpr char kUploadsBusyText[] =
    "같은 데이터 폴더를 쓰는 다른 프로그램 창에서 복원 또는 가져오기가 진행 중입니다. 잠시 후 다시 시도하세요.";

// Decodes the request's first file into root/name (replacing an older file of
// that name and dropping its stale side files). Errors: "No database file
// uploaded", the decoder's message, kUploadsBusyText, the OS text.
Result<Upload> take_upload(Ctx& c, const char* name);

// The refusal of an uploaded file that cannot be read as this program's
// books, worded so that it cannot be taken for damage to the live books:
// "The uploaded file is damaged or is not this program's books: <detail>".
Error refused_upload(const std::string& detail);

// The database opens, its quick check answers "ok" and it holds at least one
// table; what the engine answers on the way is given as refused_upload.
Status check_database(Db& db);

// Every named table is there; otherwise "The uploaded database is not this
// program's books: the table <name> is missing".
Status check_tables(Db& db, std::initializer_list<const char*> tables);

}  // namespace selvane
