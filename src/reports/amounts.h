// Reading an amount field that must be a finite number when it is given.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "store/status.h"

namespace selvane {

// The field read like `f` (numbers, or texts with thousands commas); absent
// when it is missing or not a number. A value that reads as infinite or NaN
// ("1e999", "inf", "nan") is an error "<key> must be a finite number" instead of
// silently counting as absent.
Result<std::optional<double>> finite_amount(const nlohmann::json& v, const char* key);

}  // namespace selvane
