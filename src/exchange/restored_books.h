// The books a restore writes over the live ones, built from an uploaded file
// in a scratch file of the data root: the program's own schema, filled with
// the rows of the program's twelve tables that the upload holds, and settled
// and checked as an opening of the books would. Nothing of the upload's own
// schema comes along: its other tables, indexes, triggers and views are
// simply not read, and an older file still gains what it lacks.
#pragma once

#include <filesystem>
#include <memory>
#include <utility>

#include "api/state.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

// The built books, open; the scratch file and its side files are removed
// when they go out of scope.
class RestoredBooks {
public:
    explicit RestoredBooks(fs::path path) : path_(std::move(path)) {}
    RestoredBooks(RestoredBooks&& other) noexcept : path_(std::exchange(other.path_, {})), db_(std::move(other.db_)) {}
    RestoredBooks& operator=(RestoredBooks&&) = delete;
    RestoredBooks(const RestoredBooks&) = delete;
    ~RestoredBooks();
    Db& db() { return *db_; }
    const fs::path& path() const { return path_; }

private:
    friend Result<RestoredBooks> build_restored_books(AppState& app, const fs::path& upload, int64_t page_size);
    fs::path path_;
    std::unique_ptr<Db> db_;
};

// Builds the books from the uploaded file at `upload`, read on a connection
// of its own and never written, with pages of `page_size` bytes (the live
// file's, which the engine's copy over it needs), in the data root of `app`
// and opened through its opener. Uses nothing of the live books. The upload's
// refusals (upload.h); a row that the program's schema cannot take: "The
// uploaded database cannot be restored: a row of <table> does not fit this
// program's books (<the engine's text>)"; an amount that is no number, or a
// counter that can hand out no new id: "The uploaded database cannot be
// restored: " and the text of land_amounts or check_counters (own_schema.h).
// Every amount lands as a number, and an upload without a cash book gets the
// rows the program posts for its offerings and expenses.
Result<RestoredBooks> build_restored_books(AppState& app, const fs::path& upload, int64_t page_size);

}  // namespace selvane
