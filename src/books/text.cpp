// Small text and number helpers of the books.
#include "books/text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "api/fields.h"
#include "store/utf8.h"

namespace selvane {

namespace {

// One character at t[p]: its length and code point. Bytes that are not a
// well-formed sequence count as one character of the length their first
// byte announces (one for a stray byte, and never past the end), which is
// no white space.
size_t decode(std::string_view t, size_t p, uint32_t& cp) {
    if (size_t len = next_code_point(t, p, cp)) return len;
    unsigned char c = t[p];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (p + len > t.size()) len = 1;
    cp = 0xFFFD;
    return len;
}

}  // namespace

std::string trim_unicode(std::string_view t) {
    size_t begin = t.size(), end = 0;
    for (size_t p = 0; p < t.size();) {
        uint32_t cp;
        size_t len = decode(t, p, cp);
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

std::string day_of(std::string_view date) {
    size_t chars = 0, p = 0;
    while (p < date.size() && chars < 10) {
        uint32_t cp;
        p += decode(date, p, cp);
        ++chars;
    }
    return std::string(date.substr(0, p));
}

std::string recalc_day(std::string_view date) {
    std::string d = day_of(date);
    size_t chars = 0;
    for (size_t p = 0; p < d.size();) {
        uint32_t cp;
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
