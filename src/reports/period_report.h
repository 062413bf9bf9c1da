// Totals, months and per-account sums of a date range, and the balance
// brought forward to a day.
#pragma once

#include <nlohmann/json.hpp>

#include "api/route.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

// PeriodReport over start_date..end_date (default: 1 January of this year to
// today; swapped when reversed).
Result<nlohmann::json> period_report(Db& db, const nlohmann::json& params);

// OpeningBalance: offerings minus expenses dated strictly before `date`
// (default: 1 January of this year).
Result<nlohmann::json> opening_balance(Db& db, const nlohmann::json& params);

void bind_period_report_routes(RouteBinder& r);

}  // namespace selvane
