// Readers of request fields, and the range and paging defaults.
#include "api/fields.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "store/dates.h"
#include "store/errors.h"

namespace selvane {

namespace {
// Points into v, so the pointer is valid only while v lives; a v that is not an object, such as
// null params, gives null just as a missing key does.
const json* field(const json& v, const char* key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    if (it == v.end()) return nullptr;
    return &*it;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// nlohmann counts unsigned values as integers too, so the signed branch excludes them; 42 gives
// "42", while a float, a boolean, an array or an unsigned value above INT64_MAX gives none.
std::optional<std::string> s(const json& v, const char* key) {
    const json* x = field(v, key);
    if (!x) return std::nullopt;
    if (x->is_string()) return x->get<std::string>();
    if (x->is_number_integer() && !x->is_number_unsigned()) return std::to_string(x->get<int64_t>());
    if (x->is_number_unsigned()) {
        uint64_t u = x->get<uint64_t>();
        if (u <= uint64_t(INT64_MAX)) return std::to_string(u);
    }
    return std::nullopt;
}

// An empty text counts as absent, so callers cannot tell "" from a missing key.
std::optional<std::string> p_s(const json& v, const char* key) {
    auto t = s(v, key);
    if (!t || t->empty()) return std::nullopt;
    return t;
}

std::optional<int64_t> parse_int_text(const std::string& t) {
    auto r = parse_i64(t);
    if (!r.ok()) return std::nullopt;
    return r.value();
}

// A float such as 3.0 is not an integer to nlohmann and gives none, as does an unsigned value of
// 2^63 or more.
std::optional<int64_t> i(const json& v, const char* key) {
    const json* x = field(v, key);
    if (!x) return std::nullopt;
    if (x->is_number_unsigned()) {
        uint64_t u = x->get<uint64_t>();
        if (u > uint64_t(INT64_MAX)) return std::nullopt;
        return int64_t(u);
    }
    if (x->is_number_integer()) return x->get<int64_t>();
    if (x->is_string()) return parse_int_text(x->get<std::string>());
    return std::nullopt;
}

// Every comma is dropped wherever it stands, so "1,234.5" and "12,34.5" both read 1234.5. The
// grammar is checked before strtod so that forms strtod would accept, such as "inf", "nan", hex or
// leading spaces, are refused.
std::optional<double> parse_amount_text(const std::string& raw) {
    std::string t;
    t.reserve(raw.size());
    for (char c : raw)
        if (c != ',') t += c;
    // sign? digits [. digits] | . digits, then optional exponent; nothing else.
    size_t p = 0, n = t.size();
    if (p < n && (t[p] == '+' || t[p] == '-')) ++p;
    size_t int_digits = 0, frac_digits = 0;
    while (p < n && is_digit(t[p])) ++p, ++int_digits;
    if (p < n && t[p] == '.') {
        ++p;
        while (p < n && is_digit(t[p])) ++p, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (p < n && (t[p] == 'e' || t[p] == 'E')) {
        ++p;
        if (p < n && (t[p] == '+' || t[p] == '-')) ++p;
        size_t exp_digits = 0;
        while (p < n && is_digit(t[p])) ++p, ++exp_digits;
        // An exponent marker needs digits, so "1e" and "1e+" are refused.
        if (exp_digits == 0) return std::nullopt;
    }
    if (p != n) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    // An overflowing text such as "1e400" passes the grammar check, but strtod gives infinity,
    // which is refused here.
    if (end != t.c_str() + n || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<double> f(const json& v, const char* key) {
    const json* x = field(v, key);
    if (!x) return std::nullopt;
    if (x->is_number()) {
        double d = x->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    if (x->is_string()) return parse_amount_text(x->get<std::string>());
    return std::nullopt;
}

// Goes through s, so an integer field is turned into text before normalize_date sees it, and an
// empty text is absent.
std::optional<std::string> p_date(const json& v, const char* key) {
    auto t = s(v, key);
    if (!t || t->empty()) return std::nullopt;
    return normalize_date(*t);
}

std::pair<std::string, std::string> date_range(const json& params, const std::string& def_start,
                                               const std::string& def_end) {
    // A present start_date that does not normalise falls back to the default, just as an absent
    // one does.
    std::string start = p_date(params, "start_date").value_or(def_start);
    std::string end = p_date(params, "end_date").value_or(def_end);
    // The dates are compared as text, so reversed bounds are exchanged rather than refused.
    if (start > end) std::swap(start, end);
    return {start, end};
}

std::pair<std::optional<int64_t>, int64_t> list_limit(const json& params) {
    std::optional<int64_t> limit = i(params, "limit");
    // A limit of 0 or -3 becomes 1 and 10000 becomes 5000; an absent or unreadable limit stays
    // none.
    if (limit) *limit = std::clamp<int64_t>(*limit, 1, 5000);
    int64_t offset = 0;
    // An absent, unreadable or negative offset becomes 0.
    if (auto o = i(params, "offset"); o && *o > 0) offset = *o;
    return {limit, offset};
}

// A first key that is present but not a date fails even when second holds a valid date. contains
// also counts null or empty values, so {first: ""} reports "<first> must be YYYY-MM-DD".
Result<std::string> required_date(const json& body, const char* first, const char* second) {
    if (auto d = p_date(body, first)) return *d;
    bool has_first = body.is_object() && body.contains(first);
    if (has_first) return fail(std::string(first) + " must be YYYY-MM-DD");
    if (auto d = p_date(body, second)) return *d;
    bool has_second = body.is_object() && body.contains(second);
    if (has_second) return fail(std::string(second) + " must be YYYY-MM-DD");
    return fail(std::string(first) + " required");
}

}  // namespace selvane
