// The query runners every handler uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/db.h"
#include "store/status.h"
#include "store/tables.h"

namespace selvane {

using json = nlohmann::json;

// The rows of a query as JSON objects keyed by column name (blobs as base64,
// non-finite numbers as null).
Result<json> qs(Db& db, std::string_view sql, const SqlParams& params = {});
// The one integer a query yields.
Result<int64_t> scalar_i64(Db& db, std::string_view sql);

// A further condition on counted rows: SQL text and its parameters.
struct RowFilter {
    std::string condition;  // empty: none
    SqlParams params;
};
// {count, start_date, end_date}: the rows of the table whose day lies in
// [start, end] and that meet `filter`.
Result<json> count_rows(Db& db, const DatedTable& t, const std::string& start, const std::string& end,
                        const RowFilter& filter = {});

}  // namespace selvane
