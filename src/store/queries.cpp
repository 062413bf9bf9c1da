// The query runners every handler uses.
#include "store/queries.h"

#include <cmath>

#include "store/base64.h"

namespace selvane {

Result<json> count_rows(Db& db, const DatedTable& t, const std::string& start, const std::string& end,
                        const RowFilter& filter) {
    std::string sql = std::string("SELECT COUNT(*) cnt FROM ") + t.table + " WHERE ";
    if (!filter.condition.empty()) sql += filter.condition + " AND ";
    sql += day_expr(t) + " BETWEEN ? AND ?";
    // The filter's parameters come first, in the order of its ? marks, and start and end follow
    // for BETWEEN. For example, the condition "member_id = ?" with {7} binds 7, start, end.
    SqlParams params = filter.params;
    params.push_back(start);
    params.push_back(end);
    json rows = TRY(qs(db, sql, params));
    int64_t count = 0;
    // The count stays 0 when the query yields no row or cnt is not an integer.
    if (!rows.empty() && rows[0]["cnt"].is_number_integer()) count = rows[0]["cnt"].get<int64_t>();
    return json{{"count", count}, {"start_date", start}, {"end_date", end}};
}

Result<json> qs(Db& db, std::string_view sql, const SqlParams& params) {
    Stmt st = TRY(db.prepare(sql));
    TRY_S(st.bind(params));
    const int n = st.column_count();
    std::vector<std::string> names;
    names.reserve(n);
    // Names are read once, before stepping. Two columns with the same name share one key in each
    // row, so the later column's value replaces the earlier one.
    for (int c = 0; c < n; ++c) names.push_back(st.column_name(c));
    json out = json::array();
    while (TRY(st.step())) {
        json row = json::object();
        for (int c = 0; c < n; ++c) {
            json& cell = row[names[c]];
            switch (st.column_type(c)) {
                case SQLITE_INTEGER:
                    cell = sqlite3_column_int64(st.raw(), c);
                    break;
                case SQLITE_FLOAT: {
                    double d = sqlite3_column_double(st.raw(), c);
                    // JSON has no infinity or NaN, so those become null.
                    cell = std::isfinite(d) ? json(d) : json(nullptr);
                    break;
                }
                case SQLITE_TEXT:
                    cell = *st.opt_text(c);
                    break;
                case SQLITE_BLOB: {
                    const void* p = sqlite3_column_blob(st.raw(), c);
                    // JSON has no binary type, so the blob's bytes go out as base64 text.
                    cell = base64_encode(p, size_t(sqlite3_column_bytes(st.raw(), c)));
                    break;
                }
                // The remaining type is NULL, which stays null.
                default:
                    cell = nullptr;
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

Result<int64_t> scalar_i64(Db& db, std::string_view sql) { return db.one_i64(sql); }

}  // namespace selvane
