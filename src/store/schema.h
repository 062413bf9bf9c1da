// Opening the database file and making sure it carries the full schema.
#pragma once

#include <memory>
#include <string>

#include "store/db.h"

namespace selvane {

extern const char kPragmaBatch[];
extern const char kSchemaBatch[];

Result<std::unique_ptr<Db>> open_db(const std::string& path);
Status init_schema(Db& db);
Status ensure_col(Db& db, const char* table, const char* column);

// Last step of every open: give stored receipts that lack their year prefix a
// proper number. Lives with the receipts code.
Status repair_receipt_numbers(Db& db);

}  // namespace selvane
