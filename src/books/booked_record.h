// Saving and removing an offering or an expense: the record, its approved
// journal entry and its cash-book row, kept in step in one transaction. What
// the two kinds do differently comes in as a constant RecordKind.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "store/db.h"
#include "store/status.h"
#include "store/tables.h"

namespace selvane {

using json = nlohmann::json;

// The fields every save request carries, read before the transaction opens.
struct RecordInput {
    std::string day;
    int64_t account_id = 0;
    double amount = 0;
    std::string method;
};

// A kind's own column values and the name its entry and cash-book texts end with.
struct RecordFields {
    SqlParams values;   // in the order of RecordKind::columns
    std::string party;  // the giver of an offering, the description of an expense
};

enum class Side { debit, credit };

// One kind of booked record. Table and column names are constants of the
// program, never taken from a request.
struct RecordKind {
    DatedTable book;                       // its date column is also the request's date field, "date" its fallback
    std::span<const char* const> columns;  // the columns after the date, journal_id left out
    const char* entry_type;                // "income" or "expense": of the chosen account, of its
                                           // counter account, of the entry and of the cash-book row
    Side account_side;                     // the chosen account's line; the counter account takes the other
    const char* reference_type;            // "donation"
    const char* party_column;              // the column that keeps the party of the texts
    const char* title;                     // the entry reads "<title> - <party>",
                                           // the cash-book row "<title>(<method>) - <party>"
    const char* not_found;
    const char* created;
    const char* updated;
    const char* deleted;
    // The kind's own columns, read inside the transaction once the account is checked.
    Result<RecordFields> (*fields)(Db& db, const json& body, const RecordInput& in);
};

Result<json> add_record(Db& db, const RecordKind& kind, const json& body);
Result<json> update_record(Db& db, const RecordKind& kind, int64_t id, const json& body);
Result<json> delete_record(Db& db, const RecordKind& kind, int64_t id);
// Inside the caller's transaction, gives every stored record of the kind the
// cash-book row its save posts, for books that came without their cash book.
Status post_cash_rows(Db& db, const RecordKind& kind);

}  // namespace selvane
