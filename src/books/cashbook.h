// The cash book: one row per offering or expense with a running balance.
#pragma once

#include <cstdint>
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
    int64_t journal_id = 0;
};

// Appends a row and keeps the balance rule: a row on or after the last day
// gets its balance at once; an earlier one marks the balances from its day
// stale (settle_balances recomputes them before they are read).
Status add_cash(Db& db, const CashRow& row);
// Inserts a row with balance 0 for a caller that recomputes afterwards itself.
Status insert_cash_unbalanced(Db& db, const CashRow& row);
// Recomputes the balance of every row on or after `day` in one statement.
Status recalc_cash_from(Db& db, const std::string& day);
Result<json> cash_summary(Db& db, const json& params);

void bind_cashbook_routes(RouteBinder& r);

}  // namespace selvane
