// UTF-8: the one decoder of the native code, its encoder, the one table of
// Unicode white space and the trimming and blank tests built on it.
#include "store/utf8.h"

namespace selvane {

// The range of the code point chooses 1 to 4 bytes; e.g. U+00E9 is below 0x800 and gives 0xC0|0x03
// = 0xC3 and then 0x80|0x29 = 0xA9.
void put_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// p must lie inside t, because b(0) reads t[p] with no check; cont checks the bounds of later
// bytes, so a sequence cut off by the end returns 0 and never reads past it.
size_t next_code_point(std::string_view t, size_t p, uint32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(t[p + k]); };
    const auto cont = [&](size_t k) { return p + k < t.size() && (b(k) & 0xC0) == 0x80; };
    unsigned char c = b(0);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // Lead bytes 0xC0 and 0xC1 are left out because they could only give overlong two-byte forms.
    if (c >= 0xC2 && c <= 0xDF && cont(1)) {
        cp = (uint32_t(c & 0x1F) << 6) | (b(1) & 0x3F);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
        cp = (uint32_t(c & 0x0F) << 12) | (uint32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        cp = (uint32_t(c & 0x07) << 18) | (uint32_t(b(1) & 0x3F) << 12) | (uint32_t(b(2) & 0x3F) << 6) | (b(3) & 0x3F);
        // Lead byte 0xF4 can still decode past the last code point, e.g. F4 90 80 80 gives
        // 0x100000 + 0x10000 = 0x110000, so the range is checked after decoding.
        if (cp < 0x10000 || cp > 0x10FFFF) return 0;
        return 4;
    }
    return 0;
}

bool valid_utf8(std::string_view t) {
    for (size_t p = 0; p < t.size();) {
        uint32_t cp = 0;
        size_t len = next_code_point(t, p, cp);
        if (len == 0) return false;
        p += len;
    }
    return true;
}

size_t next_char(std::string_view t, size_t p, uint32_t& cp) {
    if (size_t len = next_code_point(t, p, cp)) return len;
    unsigned char c = t[p];
    // The length comes from the bit pattern of the lead byte alone and does not check continuation
    // bytes, e.g. 0xE2 followed by "ab" counts as one three-byte character.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (p + len > t.size()) len = 1;
    cp = 0xFFFD;
    return len;
}

bool is_unicode_space(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

size_t space_len(std::string_view t, size_t p) {
    uint32_t cp = 0;
    size_t len = next_code_point(t, p, cp);
    return len && is_unicode_space(cp) ? len : 0;
}

std::string trim_unicode(std::string_view t) {
    // begin starts at t.size() to mean that nothing but space has been seen; an empty or all-space
    // text keeps begin >= end and returns the empty string.
    size_t begin = t.size(), end = 0;
    for (size_t p = 0; p < t.size();) {
        uint32_t cp;
        size_t len = next_char(t, p, cp);
        // Ill-formed bytes come back as U+FFFD, so they count as content and are never trimmed.
        if (!is_unicode_space(cp)) {
            if (begin == t.size()) begin = p;
            end = p + len;
        }
        p += len;
    }
    if (begin >= end) return {};
    return std::string(t.substr(begin, end - begin));
}

bool is_blank(std::string_view t) { return trim_unicode(t).empty(); }

}  // namespace selvane
