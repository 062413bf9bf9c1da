/*
 * Builds the day expression and book order as SQL text through one helper, so an alias qualifies
 * both the date column and id. It also finds single-key date indexes in the schema's list and
 * orders rows read in C++ the way the engine orders that expression.
 */
#include "store/tables.h"

#include <sqlite3.h>

#include "store/schema.h"

namespace selvane {

namespace {

std::string qualified(std::string_view alias, const char* column) {
    if (alias.empty()) return column;
    return std::string(alias) + "." + column;
}

}  // namespace

std::string day_expr(const DatedTable& t, std::string_view alias) {
    return "substr(" + qualified(alias, t.date_column) + ",1,10)";
}

std::string book_order(const DatedTable& t, BookOrder order, std::string_view alias) {
    const char* direction = order == BookOrder::newest_first ? " DESC" : "";
    return "ORDER BY " + day_expr(t, alias) + direction + ", " + qualified(alias, "id") + direction;
}

// Only an index whose sole key is the bare date column counts; an index on the day expression, or
// one with a second key, does not.
bool date_column_indexed(const DatedTable& t) {
    for (const SchemaIndex& index : schema_indexes())
        if (index.table == t.table && index.keys.size() == 1 && index.keys[0] == t.date_column) return true;
    return false;
}

DayClass day_class(StorageClass type) {
    switch (type) {
        case StorageClass::Null:
            return DayClass::null;
        case StorageClass::Blob:
            return DayClass::blob;
        default:
            return DayClass::text;
    }
}

bool before_in_book(const BookPlace& a, const BookPlace& b) {
    // The comparison uses DayClass's declared order (null, text, blob), so reordering that enum
    // changes book order.
    if (a.day_class != b.day_class) return a.day_class < b.day_class;
    if (int c = a.day.compare(b.day)) return c < 0;
    return a.id < b.id;
}

}  // namespace selvane
