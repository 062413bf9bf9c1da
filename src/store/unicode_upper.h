// Full Unicode upper-casing of a UTF-8 text (what the router does to methods).
#pragma once

#include <string>
#include <string_view>

namespace selvane {

// Every code point is replaced by its full upper-case mapping, so "ß" becomes
// "SS" and "é" becomes "É". Bytes that are not valid UTF-8 are kept as they are.
std::string to_upper_full(std::string_view text);

}  // namespace selvane
