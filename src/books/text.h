// Small text and number helpers of the books: Unicode trimming, the day part
// of a stored date, amounts and the decimal form used in messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace selvane {

using json = nlohmann::json;

// Removes leading and trailing Unicode white space (U+3000 included).
std::string trim_unicode(std::string_view t);
// Empty, or white space only.
bool is_blank(std::string_view t);
// The first ten characters of a date text (the whole text when shorter).
std::string day_of(std::string_view date);
// The day to recompute from: the first ten characters, "1900-01-01" when shorter.
std::string recalc_day(std::string_view date);
// Shortest decimal text that reads back to the same number, never in exponent form.
std::string shortest_decimal(double v);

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
