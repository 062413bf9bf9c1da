#include "books/text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "store/values.h"

namespace selvane {

namespace {

// Decodes one UTF-8 character at t[p]; returns its length (1 for a stray byte).
size_t decode(std::string_view t, size_t p, char32_t& cp) {
    unsigned char c = t[p];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (p + len > t.size()) len = 1;
    if (len == 1) {
        cp = c;
        return 1;
    }
    cp = c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(t[p + k]) & 0x3F);
    return len;
}

bool unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

std::string trim_unicode(std::string_view t) {
    size_t begin = t.size(), end = 0;
    for (size_t p = 0; p < t.size();) {
        char32_t cp;
        size_t len = decode(t, p, cp);
        if (!unicode_space(cp)) {
            if (begin == t.size()) begin = p;
            end = p + len;
        }
        p += len;
    }
    if (begin >= end) return {};
    return std::string(t.substr(begin, end - begin));
}

bool is_blank(std::string_view t) { return trim_unicode(t).empty(); }

std::string day_of(std::string_view date) {
    size_t chars = 0, p = 0;
    while (p < date.size() && chars < 10) {
        char32_t cp;
        p += decode(date, p, cp);
        ++chars;
    }
    return std::string(date.substr(0, p));
}

std::string recalc_day(std::string_view date) {
    std::string d = day_of(date);
    size_t chars = 0;
    for (size_t p = 0; p < d.size();) {
        char32_t cp;
        p += decode(d, p, cp);
        ++chars;
    }
    return chars < 10 ? std::string("1900-01-01") : d;
}

std::string shortest_decimal(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

Amount read_amount(const json& body, const char* key) {
    if (auto v = f(body, key)) return {true, *v};
    if (!body.is_object()) return {};
    auto it = body.find(key);
    if (it == body.end()) return {};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (it->is_number()) return {true, nan};  // not finite
    if (!it->is_string()) return {};
    std::string t;
    for (char c : it->get<std::string>())
        if (c != ',') t += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    std::string_view bare(t);
    if (!bare.empty() && (bare[0] == '+' || bare[0] == '-')) bare.remove_prefix(1);
    if (bare == "nan" || bare == "inf" || bare == "infinity") return {true, nan};
    // A decimal text too large for a double reads as infinity.
    if (!t.empty() && t.find('x') == std::string::npos) {
        char* end = nullptr;
        double d = std::strtod(t.c_str(), &end);
        if (end == t.c_str() + t.size() && !std::isfinite(d)) return {true, nan};
    }
    return {};
}

bool positive_amount(double v) { return std::isfinite(v) && v > 0; }

}  // namespace selvane
