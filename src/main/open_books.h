// Opening the live books: the database file, then the repairs every opening makes.
#pragma once

#include <memory>
#include <string>

#include "store/db.h"
#include "store/status.h"

namespace selvane {

// Opens the file with the pragmas, integrity probe and schema, then gives
// stored receipts that lack their year prefix a proper number, then settles
// the balances a crash or another copy of the program left stale. A failed
// renumbering fails the opening; a failed settling keeps its mark.
Result<std::unique_ptr<Db>> open_books(const std::string& path);

}  // namespace selvane
