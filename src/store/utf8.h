// UTF-8: the one decoder of the native code, its encoder, the one table of
// Unicode white space and the trimming and blank tests built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace selvane {

// Decodes the well-formed UTF-8 sequence at t[p] into cp and returns its
// length; 0 (cp then meaningless) when the bytes there are not one (stray,
// truncated, overlong, surrogate or beyond U+10FFFF).
size_t next_code_point(std::string_view t, size_t p, uint32_t& cp);
// Appends the UTF-8 form of a code point.
void put_utf8(std::string& out, uint32_t cp);
// Every byte of t belongs to a well-formed sequence.
bool valid_utf8(std::string_view t);
// The length of the character at t[p] (p inside t), counting bytes that are
// not a well-formed sequence as one character of the length their first byte
// announces (one for a stray byte, and never past the end); cp is then
// U+FFFD, which is no white space.
size_t next_char(std::string_view t, size_t p, uint32_t& cp);

// Unicode white space: U+0009-U+000D, space, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F and U+3000 (the full-width
// space of Korean text).
bool is_unicode_space(uint32_t cp);
// The length of the well-formed white-space character at t[p], 0 when there is none.
size_t space_len(std::string_view t, size_t p);
// Removes leading and trailing Unicode white space (U+3000 included).
std::string trim_unicode(std::string_view t);
// Empty, or white space only.
bool is_blank(std::string_view t);

}  // namespace selvane
