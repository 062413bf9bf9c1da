// The two consistency checks that need every row of a large table in one
// pass: counted here in a single scan instead of by a grouped or windowed
// statement, which would look every row up through an index.
#pragma once

#include <cstdint>

#include "store/db.h"
#include "store/status.h"

namespace selvane {

// Journal ids, among those that have lines, whose debit and credit sums
// (NULL as 0), added as the entry adds them, do not balance (LineSums of
// store/money.h): the entry is checked by the same rule when it is written.
Result<int64_t> unbalanced_journals(Db& db);

// Cash-book rows whose stored balance (NULL as 0) does not agree
// (sums_agree) with the running sum of income minus expense (NULL as 0) in book order
// (store/tables.h).
Result<int64_t> cash_balance_mismatches(Db& db);

}  // namespace selvane
