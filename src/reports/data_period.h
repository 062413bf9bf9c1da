// The span of stored records and the year screens start on.
#pragma once

#include <nlohmann/json.hpp>

#include "store/db.h"

namespace selvane {

// DataPeriod: recommended_year, start_date, end_date, min_date, max_date, counts.
// Never fails: unreadable parts fall back to the current year.
nlohmann::json data_period(Db& db);

}  // namespace selvane
