// Handlers of the backup, restore, reset, import, workbook and test-data routes.
#pragma once

#include <initializer_list>
#include <string>

#include "api/route.h"

namespace selvane {

Result<Reply> backup_info(Ctx& c);
Result<Reply> backup_save(Ctx& c);
Result<Reply> backup_download(Ctx& c);
Result<Reply> restore_db(Ctx& c);
Result<Reply> reset_db(Ctx& c);
Result<Reply> import_v31_db(Ctx& c);
Result<Reply> export_excel(Ctx& c);
Result<Reply> generate_dummy_data(Ctx& c);

// Row counts of the named tables (constants of the program); a failing
// count is 0.
json table_counts(Db& db, std::initializer_list<const char*> tables);

// The stored name of a workbook: the nine characters Windows refuses, and
// control characters, become "_"; ".xlsx" is appended unless present; the
// length is capped.
std::string workbook_name(const std::string& requested);

// The current local date-time in RFC 3339 with the local offset and as many
// fraction digits as needed (none, 3, 6 or 9).
std::string rfc3339_now();

}  // namespace selvane
