// What offerings and expenses read alike: the stored day and entry of a
// record, the list-row reshaping and paging, the accounts offered for entry
// and the check of the account a record is booked on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "store/db.h"
#include "store/status.h"
#include "store/tables.h"

namespace selvane {

using json = nlohmann::json;

struct StoredRecord {
    std::string day;                    // the stored date, today when NULL
    std::optional<int64_t> journal_id;  // absent for imported records without entry
};
// The stored date and entry of record `id` of the table; `not_found` when missing.
Result<StoredRecord> stored_record(Db& db, const DatedTable& t, int64_t id, const char* not_found);

// Active leaf accounts of a type, as {id, name, code}, by code.
Result<json> entry_accounts(Db& db, const char* account_type);
// Succeeds when the account exists, is active and is of the given type;
// otherwise the error names the type and the id.
Status ensure_account(Db& db, int64_t account_id, const char* account_type);

// Helpers for the list rows: a text or null, a number or 0.
json text_or_null(const json& row, const char* key);
json number_or_zero(const json& row, const char* key);
json value_or_null(const json& row, const char* key);
json method_or_cash(const json& row);

// The fields every list row of an offering or an expense carries, from a row
// of its list query; the date goes out under "date" and under its column name.
json booked_row(const json& row, const char* date_column);

struct Paging {
    int64_t limit;
    int64_t offset;
};
// The page a list request asks for: none without a limit.
std::optional<Paging> list_paging(const json& params);

}  // namespace selvane
