// The query runners every handler uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/db.h"
#include "store/status.h"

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
// {count, start_date, end_date}: the rows of `table` whose day (first ten
// characters of `date_col`) lies in [start, end] and that meet `filter`.
Result<json> count_rows(Db& db, const char* table, const char* date_col, const std::string& start,
                        const std::string& end, const RowFilter& filter = {});

}  // namespace selvane
