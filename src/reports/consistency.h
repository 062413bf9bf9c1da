// Read-only audit of the links and balances of the books.
#pragma once

#include <nlohmann/json.hpp>

#include "api/route.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

// ConsistencyReport: checks (thirteen counts, each 0 in healthy books),
// counts (rows of the four book tables), issue_count, ok.
Result<nlohmann::json> consistency_report(Db& db);

void bind_consistency_routes(RouteBinder& r);

}  // namespace selvane
