// The chart of accounts: three levels per type with codes GGHHMM.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/route.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

// The code proposed for a new account: one past the highest number in use at
// that level (inactive accounts included, gaps never filled; 관 of every type
// counted together), passing over any code another account already holds.
Result<std::string> next_account_code(Db& db, int64_t level, std::optional<int64_t> parent_id);

void bind_account_routes(RouteBinder& r);

}  // namespace selvane
