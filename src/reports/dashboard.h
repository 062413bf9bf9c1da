// Everything the start screen shows, in one reply.
#pragma once

#include <nlohmann/json.hpp>

#include "api/route.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

// DashboardSummary of the year in `params` (default: the data period's year),
// plus the current calendar month and the active member count.
Result<nlohmann::json> dashboard(Db& db, const nlohmann::json& params);

void bind_dashboard_routes(RouteBinder& r);

}  // namespace selvane
