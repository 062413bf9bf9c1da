// Readers of request fields, and the range and paging defaults of lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "store/status.h"

namespace selvane {

using json = nlohmann::json;

// Field readers: absent unless the value is an object holding the key with a
// value of an accepted shape.
std::optional<std::string> s(const json& v, const char* key);       // text, or an integer as text
std::optional<std::string> p_s(const json& v, const char* key);     // non-empty text
std::optional<int64_t> i(const json& v, const char* key);           // integer, or integer text
std::optional<double> f(const json& v, const char* key);            // finite number, commas removed from text
std::optional<std::string> p_date(const json& v, const char* key);  // normalised date

// The strict text rules behind the readers, for callers that hold a bare text.
std::optional<int64_t> parse_int_text(const std::string& t);
std::optional<double> parse_amount_text(const std::string& t);  // commas removed first

// start_date and end_date of the parameters, each defaulted, swapped when reversed.
std::pair<std::string, std::string> date_range(const json& params, const std::string& def_start,
                                               const std::string& def_end);
// (limit or none, offset)
std::pair<std::optional<int64_t>, int64_t> list_limit(const json& params);
// The date under `first`, else under `second`; a present field that is not a
// date, or neither present, is the error.
Result<std::string> required_date(const json& body, const char* first, const char* second);

}  // namespace selvane
