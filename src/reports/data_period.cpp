#include "reports/data_period.h"

#include "store/values.h"

namespace selvane {

// Placeholder until the data period is built.
nlohmann::json data_period(Db&) {
    return nlohmann::json{{"recommended_year", today().year}, {"start_date", start_year()},
                          {"end_date", today_s()}, {"min_date", nullptr}, {"max_date", nullptr},
                          {"counts", nlohmann::json::object()}};
}

}  // namespace selvane
