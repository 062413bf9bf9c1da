// Uploaded database files: decoding into a temporary file in the data root,
// and the checks every upload passes before the live books are touched.
#pragma once

#include <filesystem>
#include <string>

#include "main/api.h"

namespace selvane {

// Decodes the request's first file into root/name (replacing an older file of
// that name and dropping its stale side files). Errors: "No database file
// uploaded", the decoder's message, the OS text.
Result<fs::path> take_upload(Ctx& c, const char* name);

// Removes the temporary upload and its side files when it goes out of scope.
class UploadGuard {
public:
    explicit UploadGuard(fs::path p) : path_(std::move(p)) {}
    ~UploadGuard();
    UploadGuard(const UploadGuard&) = delete;
    UploadGuard& operator=(const UploadGuard&) = delete;

private:
    fs::path path_;
};

// The database opens, its quick check answers "ok" and it holds at least one
// table.
Status check_database(Db& db);

}  // namespace selvane
