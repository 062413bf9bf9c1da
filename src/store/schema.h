// Opening the database file and making sure it carries the full schema.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/db.h"

namespace selvane {

extern const char kPragmaBatch[];
// The connection's pragmas and every table; the indexes follow it.
extern const char kSchemaBatch[];

// One index of the schema: its table and its keys (columns or expressions), in order.
struct SchemaIndex {
    std::string name;
    std::string table;
    std::vector<std::string> keys;
};
// Every index the schema makes, in the order it makes them: the one place
// that declares them.
const std::vector<SchemaIndex>& schema_indexes();

// Opens the file with the connection's pragmas; books whose file takes
// writes while a side file keeps the engine from writing have that side file
// mended and are opened again, and books that refuse writes still are opened
// for reading (Db::refuses_writes); a file that fails the
// integrity probe has its side files set aside and is opened again, and when
// it fails the probe once more the opening fails with kDamagedBooks and the
// verdict of damage (Error::damage); then the schema is made sure of. The
// live books open through main's open_books, which adds the repairs.
Result<std::unique_ptr<Db>> open_db(const std::string& path);
// Creates missing tables and indexes and adds missing columns.
Status init_schema(Db& db);
Status ensure_col(Db& db, const char* table, const char* column);

}  // namespace selvane
