// Offerings: each one written, changed and removed together with its journal
// entry and cash-book row in one transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "books/records.h"
#include "api/route.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

using json = nlohmann::json;

Result<json> add_donation(Db& db, const json& body);
Result<json> update_donation(Db& db, int64_t id, const json& body);
Result<json> delete_donation(Db& db, int64_t id);
// Every stored offering's cash-book row, as its save posts it.
Status post_donation_cash_rows(Db& db);
Result<json> donation_rows_limited(Db& db, const std::string& start, const std::string& end,
                                   std::optional<int64_t> member_id, std::optional<Paging> paging);

void bind_donation_routes(RouteBinder& r);

}  // namespace selvane
