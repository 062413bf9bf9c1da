// The one place where failures of parsing, the operating system, base64
// decoding and writes that changed nothing become their display texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "store/status.h"

namespace selvane {

// Strict signed 64-bit decimal: one optional sign, then ASCII digits only.
Result<int64_t> parse_i64(std::string_view text);

// "<system message> (os error N)" for an errno value.
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& ec);
inline Error os_error(int code) { return Error{os_error_text(code)}; }
inline Error os_error(const std::error_code& ec) { return Error{os_error_text(ec)}; }

// "no row was written to <table>": a write the database turned into nothing
// (a trigger that skipped or undid it).
inline Error no_row_written(std::string_view table) {
    return Error{"no row was written to " + std::string(table)};
}

// Standard base64 with padding.
std::string base64_encode(const void* data, size_t len);
inline std::string base64_encode(const std::string& bytes) {
    return base64_encode(bytes.data(), bytes.size());
}
// Canonical decoding: errors name the offending byte and its offset.
Result<std::string> base64_decode(std::string_view text);

}  // namespace selvane
