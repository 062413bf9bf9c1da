#include "reports/data_period.h"

#include <optional>
#include <string>

#include "api/fields.h"
#include "store/dates.h"
#include "store/errors.h"
#include "store/queries.h"
#include "store/tables.h"

namespace selvane {

namespace {

// One statement giving min_date, max_date and cnt over the rows whose date is
// not NULL and not made of spaces only. Over an indexed column the same figures
// come from the two ends of the index and from counting the few rows that are
// left out (NULL, or only spaces: such texts all sort below "!"; blobs sort
// above every text), instead of reading every row.
std::string period_sql(const DatedTable& t) {
    const std::string c = t.date_column, tb = t.table;
    const std::string dated = " WHERE " + c + " IS NOT NULL AND TRIM(" + c + ")<>''";
    if (!date_column_indexed(t))
        return "SELECT MIN(" + c + ") min_date, MAX(" + c + ") max_date, COUNT(*) cnt FROM " + tb + dated;
    return "SELECT (SELECT " + c + " FROM " + tb + dated + " ORDER BY " + c + " LIMIT 1) min_date, (SELECT " + c +
           " FROM " + tb + dated + " ORDER BY " + c + " DESC LIMIT 1) max_date, (SELECT COUNT(*) FROM " + tb +
           ") - (SELECT COUNT(*) FROM " + tb + " WHERE " + c + " IS NULL) - (SELECT COUNT(*) FROM " + tb + " WHERE " +
           c + "<'!' AND TRIM(" + c + ")='') - (SELECT COUNT(*) FROM " + tb + " WHERE " + c + ">=x'' AND TRIM(" + c +
           ")='') cnt";
}

// The year in the first four characters of a stored date, if they read as one.
std::optional<int64_t> leading_year(const std::string& date) {
    if (date.size() < 4) return std::nullopt;
    if (date.size() > 4 && (static_cast<unsigned char>(date[4]) & 0xC0) == 0x80) return std::nullopt;
    auto year = parse_i64(std::string_view(date).substr(0, 4));
    if (!year.ok()) return std::nullopt;
    return year.value();
}

}  // namespace

json data_period(Db& db) {
    json counts = json::object();
    std::optional<std::string> min_date, max_date;
    for (const DatedTable& t : kDatedTables) {
        auto rows = qs(db, period_sql(t));
        if (!rows.ok() || rows->empty()) continue;  // a missing table only drops out
        const json& row = rows.value()[0];
        counts[t.table] = i(row, "cnt").value_or(0);
        if (auto lo = s(row, "min_date"); lo && (!min_date || *lo < *min_date)) min_date = lo;
        if (auto hi = s(row, "max_date"); hi && (!max_date || *hi > *max_date)) max_date = hi;
    }

    int64_t year = today().year;
    if (max_date)
        if (auto y = leading_year(*max_date)) year = *y;

    json out = json::object();
    out["counts"] = std::move(counts);
    out["recommended_year"] = year;
    out["start_date"] = std::to_string(year) + "-01-01";
    out["end_date"] = std::to_string(year) + "-12-31";
    out["min_date"] = min_date ? json(*min_date) : json(nullptr);
    out["max_date"] = max_date ? json(*max_date) : json(nullptr);
    return out;
}

int64_t year_or_recommended(Db& db, const json& params) {
    if (auto year = i(params, "year")) return *year;
    return data_period(db)["recommended_year"].get<int64_t>();
}

void bind_data_period_routes(RouteBinder& r) {
    r.on("GET /api/settings/data-period", [](Ctx& c) -> Result<Reply> { return Reply(data_period(c.db())); });
}

}  // namespace selvane
