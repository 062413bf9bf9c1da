// The cash book: one row per offering or expense with a running balance, and
// every write to its rows. A write before the last day does not rewrite every
// later balance at once: in the writer's transaction it marks, in the
// database file, the earliest day from which stored balances are stale.
// Whatever reads balances settles them first: one recomputation from the
// marked day, and the mark cleared in the same transaction. Because the mark
// lives in the file, another copy of the program and the next start see it
// too. Nothing outside this module writes a cash-book row or the mark.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/route.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

using json = nlohmann::json;

struct CashRow {
    std::string date;
    std::string type;  // "income" or "expense"
    std::string description;
    double income = 0;
    double expense = 0;
    std::string reference_type;
    int64_t reference_id = 0;
    std::optional<int64_t> journal_id;  // none for an imported record without entry
};

// The system_settings key of the mark.
extern const char kStaleBalancesKey[];  // "cash_balance_stale_from"

// Inside the caller's transaction, each of these keeps the balance rule: a
// row on or after the last day gets its balance at once; any other change
// marks the balances from its earliest day stale.
// Appends the row of a new record.
Status add_cash(Db& db, const CashRow& row);
// Replaces the rows of the record `row` refers to (reference type and id) by
// `row`; `old_date` is the record's date before the change.
Status replace_cash(Db& db, const CashRow& row, const std::string& old_date);
// Removes the rows of a record dated `old_date`.
Status remove_cash(Db& db, const std::string& reference_type, int64_t record_id, const std::string& old_date);

// The marked day, or none when every stored balance is right. A mark whose
// value is not a day gives "0000-00-00": the whole book is stale.
Result<std::optional<std::string>> stale_balances_from(Db& db);

// Makes every stored balance right: when a day is marked, recomputes from it
// and clears the mark in one transaction (the caller's, when it has one).
// Costs one indexed read when nothing is marked.
Status settle_balances(Db& db);

// Begins a transaction on settled books that holds the write lock until it
// ends, for a request that reads balances: settles and commits until it
// holds the lock on books with no mark, so that nothing can mark them until
// the transaction ends; what the caller reads, on this connection or on
// another one, is settled. Another copy of the program that marks the books
// again at every turn makes it give up after a few turns with kSettleGaveUp.
Result<Transaction> settle_and_hold(Db& db);
extern const char kSettleGaveUp[];

// The repair of the open path: settles a mark that a crash or another copy of
// the program left behind. A failure keeps the mark for the next reader, so a
// book that cannot be settled still opens.
void settle_balances_at_open(Db& db);

// Recomputes the balance of every row on or after `day` in one statement,
// inside the caller's transaction; the full rebuild passes "0000-00-00".
Status recalc_cash_from(Db& db, const std::string& day);

// The period totals and the balance at the period's end; the caller settles.
Result<json> cash_summary(Db& db, const json& params);

void bind_cashbook_routes(RouteBinder& r);

}  // namespace selvane
