// Payment methods and their settlement (counter) accounts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/db.h"
#include "store/status.h"

namespace selvane {

// The method code of what was typed: cash, card, check, other, transfer or
// bank_transfer. Anything unknown, empty or absent is "cash".
std::string pay(const std::optional<std::string>& method);

// The id of the counter account of a method for a record kind ("income" or
// "expense"), created on first use inside the caller's transaction.
Result<int64_t> settlement(Db& db, const std::string& method, const std::string& kind);

}  // namespace selvane
