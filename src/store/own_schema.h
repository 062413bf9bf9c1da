// The schema this program makes, as an allow-list: its twelve tables with
// its own column definitions and constraints, its own indexes by its own
// definitions and the engine's own tables, and nothing else. Books that come
// from outside (a restored file, books an older build let other objects into)
// are held against it, and rows cross from one file to another only through
// its own table and column names, never through names read from the other
// file's text.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "store/db.h"

namespace selvane {

// One object of a schema as the engine's schema table lists it.
struct SchemaObject {
    std::string type, name, table, sql;
    bool operator==(const SchemaObject&) const = default;
};

// The objects of db's main schema by name, without the statistics tables
// that the engine's own analysis writes.
Result<std::vector<SchemaObject>> schema_of(Db& db);

// The objects of a freshly created book, by name: the allow-list.
Result<std::vector<SchemaObject>> own_schema();

// The names of the program's tables, by name.
Result<std::vector<std::string>> own_tables();

// Succeeds when db's main schema is exactly the program's own; else names the
// first object that differs.
Status check_own_schema(Db& db);

// Brings db's main schema back to exactly the program's own, inside the
// caller's transaction and with foreign-key checks off: every trigger, view,
// index and table the program does not make is dropped, an object under one
// of the program's names with another definition is made again by the
// program's definition (a table keeps its rows, in the columns both have, and
// its counter; one of `emptied`, which the caller empties anyway, is made
// again without them), and a missing one is made. A kept row that the
// program's form cannot take is refused with a text that names it.
Status keep_only_own_schema(Db& db, const std::vector<std::string>& emptied = {});

// Empties the program's tables `tables`, and their counters, on books brought
// back to the program's own schema first (keep_only_own_schema), inside the
// caller's transaction and with foreign-key checks off: the one emptying of
// the books that the reset and the version 3.1 import share.
Status empty_own_tables(Db& db, std::span<const char* const> tables);

// A new, empty book at path: UTF-8, pages of page_size bytes, the program's
// schema; without a journal or syncs while this connection fills it, so the
// caller removes it on any failure. The path must not hold a file.
Result<std::unique_ptr<Db>> create_own_book(const std::string& path, int64_t page_size);

// Copies the rows of the program's table `table` from `from` into the same
// table of `to` (inside the caller's transaction on `to`), in the columns
// both have: the names are the program's own, matched to the other file's
// columns as the engine matches names, without regard to letter case.
// A table that `from` lacks copies nothing. Returns the rows copied.
Result<int64_t> copy_own_rows(Db& from, Db& to, const std::string& table);

// The SQL condition, true where `column` (quoted as given) holds a value the
// books cannot count as an amount: a text, a blob, or a number without end.
// NULL is none of them (the books count it as 0).
std::string not_an_amount_sql(const std::string& column);

// Makes every amount of the program's table `table` in db a number: the
// columns the program declares REAL. A number is kept (NULL too, which the
// books count as 0); a text that reads as an amount (text_amount) becomes
// that number; anything else (a blob, another text, a number without end)
// fails with "<table> row <id>, column <column>, holds a value that is not
// an amount". Inside the caller's transaction.
Status land_amounts(Db& db, const std::string& table);

// Succeeds when every counter of db's program tables can still hand out a
// new id; else fails with "the counter of <table> stands at <seq>, after
// which no new id can be handed out".
Status check_counters(Db& db);

// Raises each counter of `to`'s program tables to at least the one `from`
// keeps for the same table, so no id `from` ever handed out is handed out
// again; counters that `to` lacks are added in `from`'s order.
Status copy_own_counters(Db& from, Db& to);

}  // namespace selvane
