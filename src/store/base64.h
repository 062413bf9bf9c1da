// Standard base64 with padding, as uploads and binary replies carry it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "store/status.h"

namespace selvane {

// Standard base64 with padding.
std::string base64_encode(const void* data, size_t len);
// The same, of a byte string.
inline std::string base64_encode(const std::string& bytes) { return base64_encode(bytes.data(), bytes.size()); }
// Canonical decoding: errors name the offending byte and its offset.
Result<std::string> base64_decode(std::string_view text);

}  // namespace selvane
