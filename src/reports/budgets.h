// Annual plans per budget account and their comparison with the books.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "api/route.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

// BudgetOverview of the year in `params` (default: the data period's year):
// year, summary, rows (one per active leaf income or expense account), monthly.
Result<nlohmann::json> budgets_get(Db& db, const nlohmann::json& params);

// Updates the plan in force of the account and year (the row with the highest
// id), else inserts one. SaveResult.
Result<nlohmann::json> budget_save(Db& db, const nlohmann::json& body);

// Removes one plan row; also answers when no row had the id. MessageResult.
Result<nlohmann::json> budget_delete(Db& db, int64_t id);

void bind_budget_routes(RouteBinder& r);

}  // namespace selvane
