// The span of stored records and the year screens start on.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "api/route.h"
#include "store/db.h"

namespace selvane {

// DataPeriod: recommended_year, start_date, end_date, min_date, max_date, counts.
// Never fails: unreadable parts fall back to the current year.
nlohmann::json data_period(Db& db);

// The `year` parameter read as an integer, else the data period's
// recommended year. The period is only built when it is needed: it cannot
// fail, so building it for nothing would only cost time.
int64_t year_or_recommended(Db& db, const nlohmann::json& params);

void bind_data_period_routes(RouteBinder& r);

}  // namespace selvane
