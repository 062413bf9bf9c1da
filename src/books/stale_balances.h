// The cash book's deferred recomputation. A change before the last day does
// not rewrite every later balance at once: in its own transaction it marks, in
// the database file, the earliest day from which stored balances are stale.
// Whatever reads balances settles them first: one recomputation from the
// marked day, and the mark cleared in the same transaction. Because the mark
// lives in the file, another copy of the program and the next start see it too.
#pragma once

#include <optional>
#include <string>

#include "store/db.h"
#include "store/status.h"

namespace selvane {

// The system_settings key of the mark.
extern const char kStaleBalancesKey[];  // "cash_balance_stale_from"

// Inside the caller's transaction: the balances from `day` on are stale. The
// mark only moves to an earlier day; writing it replaces the key's row.
Status mark_balances_stale_from(Db& db, const std::string& day);

// The marked day, or none when every stored balance is right. A mark whose
// value is not a day gives "0000-00-00": the whole book is stale.
Result<std::optional<std::string>> stale_balances_from(Db& db);

// Makes every stored balance right: when a day is marked, recomputes from it
// and clears the mark in one transaction (the caller's, when it has one).
// Costs one indexed read when nothing is marked.
Status settle_balances(Db& db);

// The begin step (Db::set_begin_step) of the transactions of a request that
// reads balances: settles and commits until it holds the write lock on books
// with no mark, so that nothing can mark them until the caller's transaction
// ends; what the caller reads, on this connection or on another one, is
// settled.
Status settle_and_hold(Db& db);

// The repair of the open path: settles a mark that a crash or another copy of
// the program left behind. A failure keeps the mark for the next reader, so a
// book that cannot be settled still opens.
void settle_balances_at_open(Db& db);

}  // namespace selvane
