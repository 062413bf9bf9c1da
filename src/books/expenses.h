// Expenses: the twin of offerings, each kept in step with its journal entry
// and cash-book row in one transaction.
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

Result<json> add_expense(Db& db, const json& body);
Result<json> update_expense(Db& db, int64_t id, const json& body);
Result<json> delete_expense(Db& db, int64_t id);
// Every stored expense's cash-book row, as its save posts it.
Status post_expense_cash_rows(Db& db);
Result<json> expense_rows_limited(Db& db, const std::string& start, const std::string& end,
                                  std::optional<Paging> paging);

void bind_expense_routes(RouteBinder& r);

}  // namespace selvane
