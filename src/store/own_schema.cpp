#include "store/own_schema.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "store/amount_text.h"
#include "store/errors.h"
#include "store/schema.h"

namespace selvane {

namespace {

// "name" as an SQL identifier, whatever it holds.
std::string quoted(const std::string& name) {
    std::string q = "\"";
    for (char ch : name) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

std::string ascii_lower(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return text;
}

// Names compare as the engine compares them: ASCII letters in any case.
bool same_name(const std::string& a, const std::string& b) { return ascii_lower(a) == ascii_lower(b); }

// The engine's own objects: its tables and the indexes of UNIQUE constraints.
bool engines_own(const std::string& name) { return ascii_lower(name).rfind("sqlite_", 0) == 0; }

const SchemaObject* named(const std::vector<SchemaObject>& objects, const std::string& name) {
    auto it =
        std::find_if(objects.begin(), objects.end(), [&](const SchemaObject& o) { return same_name(o.name, name); });
    return it == objects.end() ? nullptr : &*it;
}

bool listed(const std::vector<SchemaObject>& objects, const SchemaObject& object) {
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

// The program's columns of `table` in `to` that `from_table` of `from` has
// too, in the program's order.
Result<std::vector<std::string>> shared_columns(Db& to, const std::string& table, Db& from,
                                                const std::string& from_table) {
    const std::vector<std::string> theirs = TRY(from.columns(from_table));
    std::vector<std::string> out;
    for (const std::string& column : TRY(to.columns(table)))
        if (std::any_of(theirs.begin(), theirs.end(), [&](const std::string& t) { return same_name(t, column); }))
            out.push_back(column);
    return out;
}

std::string column_list(const std::vector<std::string>& columns) {
    std::string out;
    for (const std::string& c : columns) out += (out.empty() ? "" : ", ") + quoted(c);
    return out;
}

// Raises the counter of `table` to at least `seq`.
Status raise_counter(Db& db, const std::string& table, int64_t seq) {
    if (TRY(db.run("UPDATE main.sqlite_sequence SET seq = MAX(seq, ?) WHERE name = ?", {seq, table})) > 0) return {};
    TRY(db.run("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)", {table, seq}));
    return {};
}

// The clear text of a row of `table` that the program's form of the table
// cannot take; `id` names it when it is known.
Error unkept_row(const std::string& table, std::optional<int64_t> id) {
    return fail("The books cannot be brought back to this program's form: " +
                (id ? "the row with id " + std::to_string(*id) + " of " : std::string("a row of ")) + table +
                " does not fit this program's form of the table (a value it requires is missing, one that must be "
                "unique is repeated, or its id is not a whole number)");
}

// Moves the rows of `old` into the program's table `table`, in `columns`;
// when one of them does not fit, names the first such row.
Status move_rows(Db& db, const std::string& table, const std::string& old, const std::vector<std::string>& columns) {
    const std::string insert = "INSERT INTO main." + quoted(table) + " (" + column_list(columns) + ") SELECT " +
                               column_list(columns) + " FROM main." + quoted(old);
    Result<int64_t> moved = db.run(insert);
    if (moved.ok()) return {};
    if (moved.error().damage) return moved.error();
    // The failed statement took none of its rows; find the first that does not fit.
    if (std::none_of(columns.begin(), columns.end(), [](const std::string& c) { return same_name(c, "id"); }))
        return unkept_row(table, std::nullopt);
    Stmt ids = TRY(db.prepare("SELECT id FROM main." + quoted(old) + " ORDER BY id"));
    while (TRY(ids.step())) {
        const int64_t id = ids.as_i64(0);
        Result<int64_t> one = db.run(insert + " WHERE id = ?", {id});
        if (!one.ok()) return one.error().damage ? one.error() : unkept_row(table, id);
    }
    return unkept_row(table, std::nullopt);
}

// Makes the program's table `own` again in place of `found` (its name in
// another definition): unless `keep_rows` is false, the rows move over in
// the columns both have; the counter is kept.
Status rebuild_table(Db& db, const SchemaObject& own, const std::string& found, bool keep_rows) {
    const std::string old = own.name + "__replaced";
    const std::optional<int64_t> seq =
        TRY(db.opt_i64("SELECT seq FROM main.sqlite_sequence WHERE name = ? COLLATE NOCASE", {found}));
    TRY_S(db.exec("ALTER TABLE main." + quoted(found) + " RENAME TO " + quoted(old)));
    TRY_S(db.exec(own.sql));
    const std::vector<std::string> columns = TRY(shared_columns(db, own.name, db, old));
    if (keep_rows && !columns.empty()) TRY_S(move_rows(db, own.name, old, columns));
    TRY_S(db.exec("DROP TABLE main." + quoted(old)));
    if (seq) TRY_S(raise_counter(db, own.name, *seq));
    return {};
}

}  // namespace

Result<std::vector<SchemaObject>> schema_of(Db& db) {
    Stmt st = TRY(db.prepare(
        "SELECT type, name, tbl_name, sql FROM main.sqlite_master WHERE name NOT LIKE 'sqlite\\_stat%' ESCAPE '\\' "
        "ORDER BY name"));
    std::vector<SchemaObject> out;
    while (TRY(st.step())) out.push_back({st.as_text(0), st.as_text(1), st.as_text(2), st.as_text(3)});
    return out;
}

Result<std::vector<SchemaObject>> own_schema() {
    auto fresh = TRY(Db::open(":memory:"));
    TRY_S(init_schema(*fresh));
    return schema_of(*fresh);
}

Result<std::vector<std::string>> own_tables() {
    std::vector<std::string> out;
    for (const SchemaObject& o : TRY(own_schema()))
        if (o.type == "table" && !engines_own(o.name)) out.push_back(o.name);
    return out;
}

Status check_own_schema(Db& db) {
    const std::vector<SchemaObject> own = TRY(own_schema());
    const std::vector<SchemaObject> have = TRY(schema_of(db));
    for (const SchemaObject& o : have)
        if (!listed(own, o))
            return fail("The books hold the " + o.type + " " + o.name + " in a form this program does not make");
    for (const SchemaObject& o : own)
        if (!listed(have, o)) return fail("The books lack the " + o.type + " " + o.name);
    return {};
}

Status keep_only_own_schema(Db& db, const std::vector<std::string>& emptied) {
    const std::vector<SchemaObject> own = TRY(own_schema());
    // Triggers and views first, which may name the tables and indexes, then
    // indexes, then tables that are not the program's, and last the
    // program's tables in another form, whose rows are kept unless the
    // caller empties them anyway. The schema is read again after every
    // change: dropping a virtual table takes its shadow tables along, and a
    // table takes its indexes and triggers.
    enum class Pass { triggers_and_views, indexes, other_tables, own_tables };
    for (Pass pass : {Pass::triggers_and_views, Pass::indexes, Pass::other_tables, Pass::own_tables}) {
        std::vector<std::string> done;
        for (;;) {
            std::optional<SchemaObject> next;
            for (const SchemaObject& o : TRY(schema_of(db))) {
                if (engines_own(o.name) || listed(own, o)) continue;
                const std::string kind = ascii_lower(o.type);
                const SchemaObject* mine = named(own, o.name);
                const bool own_table = kind == "table" && mine && mine->type == "table";
                const bool now = pass == Pass::triggers_and_views ? kind == "trigger" || kind == "view"
                                 : pass == Pass::indexes          ? kind == "index"
                                 : pass == Pass::other_tables     ? kind == "table" && !own_table
                                                                  : own_table;
                if (now) {
                    next = o;
                    break;
                }
            }
            if (!next) break;
            // Each object is dropped or made again once; one that outlasts
            // it would be met for ever.
            if (std::find(done.begin(), done.end(), next->name) != done.end())
                return fail("The books hold the " + next->type + " " + next->name +
                            ", which cannot be brought back to this program's form");
            done.push_back(next->name);
            const std::string kind = ascii_lower(next->type);
            if (pass == Pass::own_tables) {
                const SchemaObject& mine = *named(own, next->name);
                const bool keep_rows = std::none_of(emptied.begin(), emptied.end(),
                                                    [&](const std::string& t) { return same_name(t, mine.name); });
                TRY_S(rebuild_table(db, mine, next->name, keep_rows));
            } else {
                TRY_S(db.exec("DROP " + kind + " main." + quoted(next->name)));
            }
        }
    }
    // What is missing now, tables before their indexes.
    for (const char* const kind : {"table", "index"})
        for (const SchemaObject& o : own) {
            if (o.type != kind || engines_own(o.name)) continue;
            if (!named(TRY(schema_of(db)), o.name)) TRY_S(db.exec(o.sql));
        }
    return check_own_schema(db);
}

Status empty_own_tables(Db& db, std::span<const char* const> tables) {
    const std::vector<std::string> names(tables.begin(), tables.end());
    TRY_S(keep_only_own_schema(db, names));
    std::string listed_names;
    for (const std::string& t : names) {
        TRY(db.run("DELETE FROM main." + quoted(t)));
        listed_names += (listed_names.empty() ? "'" : ",'") + t + "'";
    }
    TRY(db.run("DELETE FROM main.sqlite_sequence WHERE name IN (" + listed_names + ")"));
    return {};
}

Result<std::unique_ptr<Db>> create_own_book(const std::string& path, int64_t page_size) {
    auto db = TRY(Db::open(path));
    // A new file that is deleted on failure needs neither a journal nor syncs
    // while it is filled; an opening of the books later gives it both.
    TRY_S(db->exec("PRAGMA encoding = 'UTF-8'; PRAGMA page_size = " + std::to_string(page_size) +
                   "; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"));
    TRY_S(init_schema(*db));
    return db;
}

Result<int64_t> copy_own_rows(Db& from, Db& to, const std::string& table) {
    if (!TRY(from.has_table(table))) return int64_t(0);
    const std::vector<std::string> columns = TRY(shared_columns(to, table, from, table));
    if (columns.empty()) return int64_t(0);
    std::string places;
    for (size_t k = 0; k < columns.size(); ++k) places += k ? ", ?" : "?";
    Stmt read = TRY(from.prepare("SELECT " + column_list(columns) + " FROM main." + quoted(table)));
    Stmt write = TRY(
        to.prepare("INSERT INTO main." + quoted(table) + " (" + column_list(columns) + ") VALUES (" + places + ")"));
    int64_t rows = 0;
    while (TRY(read.step())) {
        TRY_S(write.bind_row(read));
        TRY(write.step());
        TRY_S(write.reset());
        ++rows;
    }
    return rows;
}

std::string not_an_amount_sql(const std::string& column) {
    return "(typeof(" + column + ") NOT IN ('integer', 'real', 'null') OR " + column +
           " NOT BETWEEN -1.7976931348623157e308 AND 1.7976931348623157e308)";
}

Status land_amounts(Db& db, const std::string& table) {
    std::vector<std::string> amounts;
    {
        Stmt st = TRY(db.prepare("SELECT name FROM pragma_table_info(?) WHERE upper(type) = 'REAL' ORDER BY cid"));
        TRY_S(st.bind({table}));
        while (TRY(st.step())) amounts.push_back(st.as_text(0));
    }
    for (const std::string& column : amounts) {
        const std::string c = quoted(column);
        Stmt st = TRY(db.prepare("SELECT id, " + c + " FROM main." + quoted(table) + " WHERE " + not_an_amount_sql(c) +
                                 " ORDER BY id"));
        std::vector<std::pair<int64_t, double>> read;
        while (TRY(st.step())) {
            const int64_t id = st.as_i64(0);
            std::optional<double> amount;
            if (st.storage_class(1) == StorageClass::Text) amount = text_amount(st.as_text(1));
            if (!amount)
                return fail(table + " row " + std::to_string(id) + ", column " + column +
                            ", holds a value that is not an amount");
            read.emplace_back(id, *amount);
        }
        for (const auto& [id, amount] : read)
            TRY(db.run("UPDATE main." + quoted(table) + " SET " + c + " = ? WHERE id = ?", {amount, id}));
    }
    return {};
}

Status check_counters(Db& db) {
    Stmt st = TRY(db.prepare("SELECT name, seq FROM main.sqlite_sequence ORDER BY rowid"));
    const std::vector<std::string> tables = TRY(own_tables());
    while (TRY(st.step())) {
        if (st.storage_class(1) != StorageClass::Integer || st.as_i64(1) < std::numeric_limits<int64_t>::max())
            continue;
        const std::string name = st.as_text(0);
        if (std::any_of(tables.begin(), tables.end(), [&](const std::string& t) { return same_name(t, name); }))
            return fail("the counter of " + name + " stands at " + std::to_string(st.as_i64(1)) +
                        ", after which no new id can be handed out");
    }
    return {};
}

Status copy_own_counters(Db& from, Db& to) {
    if (!TRY(from.has_table("sqlite_sequence"))) return {};
    // The program's tables that keep a counter.
    std::vector<std::string> tables;
    for (const SchemaObject& o : TRY(own_schema()))
        if (o.type == "table" && o.sql.find("AUTOINCREMENT") != std::string::npos) tables.push_back(o.name);
    Stmt st = TRY(from.prepare("SELECT name, seq FROM main.sqlite_sequence ORDER BY rowid"));
    while (TRY(st.step())) {
        if (st.storage_class(1) != StorageClass::Integer) continue;
        const std::string name = st.as_text(0);
        auto mine =
            std::find_if(tables.begin(), tables.end(), [&](const std::string& t) { return same_name(t, name); });
        if (mine != tables.end()) TRY_S(raise_counter(to, *mine, st.as_i64(1)));
    }
    return {};
}

}  // namespace selvane
