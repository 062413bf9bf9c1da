// Offerings of a period totalled per family and account.
#pragma once

#include <nlohmann/json.hpp>

#include "api/route.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

using json = nlohmann::json;

Result<json> member_summary(Db& db, const json& params);
void bind_family_summary_routes(RouteBinder& r);

}  // namespace selvane
