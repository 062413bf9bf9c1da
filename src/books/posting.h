// Keeping a record's journal entry and cash-book row in step with it: the part
// that offerings and expenses share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "books/cashbook.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

using json = nlohmann::json;

// What one record books: its two journal lines and its cash-book row.
struct Posting {
    std::string record_table;    // "donations" or "expenses"
    std::string entry_type;      // "income" or "expense"
    std::string reference_type;  // "donation" or "expense"
    std::string journal_description;
    json debit_line;
    json credit_line;
    CashRow cash;  // reference id and journal id are filled in here
};

// A new record: the entry, written before the record so the record can carry its id.
Result<int64_t> write_entry(Db& db, const Posting& p);
// After the record's insert: link the entry to it and append its cash-book row.
Status link_and_cash(Db& db, Posting& p, int64_t journal_id, int64_t record_id);
// A changed record, dated `old_date` before the change: rewrite its entry (or
// create one when it has none), then replace its cash-book rows by its row.
Status repost(Db& db, Posting& p, std::optional<int64_t> journal_id, int64_t record_id, const std::string& old_date);
// Remove an entry with its lines.
Status delete_entry(Db& db, int64_t journal_id);

}  // namespace selvane
