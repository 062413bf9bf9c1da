// Uploaded database files: decoding into a temporary file in the data root,
// and the checks every upload passes before the live books are touched.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

#include "api/route.h"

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

// Every named table is there; otherwise "The uploaded database is not this
// program's books: the table <name> is missing".
Status check_tables(Db& db, std::initializer_list<const char*> tables);

// The program creates no triggers and no views: an upload that carries one
// is refused with "The uploaded database contains the trigger <name>, which
// this program never creates" (or "the view <name>").
Status refuse_foreign_objects(Db& db);

// Drops every trigger and view of the live books (which the program never
// creates, so any there came in from outside), inside the caller's transaction.
Status drop_foreign_objects(Db& db);

}  // namespace selvane
