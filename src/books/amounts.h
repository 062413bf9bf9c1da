// The amount of an offering or an expense as it is read from a request.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace selvane {

using json = nlohmann::json;

// An amount field: absent, or present with its value. A present value that is
// not a finite number (a "NaN" or "inf" text, an overflowing number) is
// present with a NaN value, so the caller refuses it as not greater than 0.
struct Amount {
    bool present = false;
    double value = 0;
};
Amount read_amount(const json& body, const char* key);
// Greater than 0 and finite.
bool positive_amount(double v);

}  // namespace selvane
