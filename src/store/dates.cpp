// Calendar days as "YYYY-MM-DD" text: checks, today and the default range
// bounds, the normalising of a typed date and the day part of a stored one.
#include "store/dates.h"

#include <cstdio>
#include <ctime>

#include "store/clock.h"
#include "store/utf8.h"

namespace selvane {

// The month is checked first because last_day returns 0 outside 1..12.
bool valid_ymd(int y, int m, int d) {
    if (m < 1 || m > 12 || d < 1) return false;
    return d <= last_day(y, m);
}

int last_day(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2) {
        // This is the Gregorian rule, so 1900 is not a leap year and 2000 is; only zero remainders
        // are tested, so the rule holds for negative years too.
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return days[month - 1];
}

std::string format_ymd(const Ymd& d) {
    char buf[32];
    // {2024,3,5} gives "2024-03-05", {-44,3,15} gives "-0044-03-15" and {12345,1,1} gives
    // "+12345-01-01".
    if (d.year >= 0 && d.year <= 9999) snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    else if (d.year < 0) snprintf(buf, sizeof buf, "-%04d-%02d-%02d", -d.year, d.month, d.day);
    else snprintf(buf, sizeof buf, "+%d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Skips a run of the blanks that space_len recognises, which may include characters longer than
// one byte.
void skip_ws(const std::string& t, size_t& p) {
    while (p < t.size()) {
        size_t len = space_len(t, p);
        if (!len) break;
        p += len;
    }
}

// Reads up to max_digits digits after optional white space; false when there are none.
bool read_number(const std::string& t, size_t& p, size_t max_digits, long long& out) {
    skip_ws(t, p);
    size_t start = p;
    long long v = 0;
    // Reading stops at max_digits and leaves any further digits for the caller to refuse:
    // "20245-1-1" reads 2024 and then fails because '5' is not '-'.
    while (p < t.size() && is_digit(t[p]) && p - start < max_digits) {
        v = v * 10 + (t[p] - '0');
        ++p;
    }
    if (p == start) return false;
    out = v;
    return true;
}
}  // namespace

std::optional<std::string> normalize_date(const std::string& raw) {
    if (raw.empty()) return std::nullopt;
    std::string t = trim_unicode(raw);
    // Keep the first ten bytes when they end on a character boundary.
    if (t.size() >= 10 && (t.size() == 10 || (static_cast<unsigned char>(t[10]) & 0xC0) != 0x80)) t = t.substr(0, 10);
    size_t p = 0;
    skip_ws(t, p);
    bool neg = false, signed_year = false;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) {
        neg = t[p] == '-';
        signed_year = true;
        ++p;
    }
    long long y = 0, m = 0, d = 0;
    // A signed year takes up to nine digits with no blanks; an unsigned year takes up to four
    // digits after optional blanks.
    if (signed_year) {
        size_t start = p;
        while (p < t.size() && is_digit(t[p]) && p - start < 9) y = y * 10 + (t[p++] - '0');
        if (p == start) return std::nullopt;
    } else if (!read_number(t, p, 4, y)) {
        return std::nullopt;
    }
    // Blanks may stand before each number but not before a '-'; one-digit months and days are
    // accepted, so "2024-3-5" gives "2024-03-05", while "2024-3-5 12:00" is cut to "2024-3-5 1"
    // and refused.
    if (p >= t.size() || t[p] != '-') return std::nullopt;
    ++p;
    if (!read_number(t, p, 2, m)) return std::nullopt;
    if (p >= t.size() || t[p] != '-') return std::nullopt;
    ++p;
    if (!read_number(t, p, 2, d)) return std::nullopt;
    if (p != t.size()) return std::nullopt;
    int year = int(neg ? -y : y);
    if (year > 262143 || year < -262144) return std::nullopt;
    if (!valid_ymd(year, int(m), int(d))) return std::nullopt;
    return format_ymd({year, int(m), int(d)});
}

std::string day_of(std::string_view date) {
    size_t chars = 0, p = 0;
    // Counts characters, not bytes, so a character of several bytes counts once.
    while (p < date.size() && chars < 10) {
        uint32_t cp;
        p += next_char(date, p, cp);
        ++chars;
    }
    return std::string(date.substr(0, p));
}

std::string recalc_day(std::string_view date) {
    std::string d = day_of(date);
    size_t chars = 0;
    for (size_t p = 0; p < d.size();) {
        uint32_t cp;
        p += next_char(d, p, cp);
        ++chars;
    }
    // An empty or short text such as "2024-3" falls back to "1900-01-01".
    return chars < 10 ? std::string("1900-01-01") : d;
}

Ymd today() {
    std::tm lt = local_time(clock_now());
    return {lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday};
}

std::string today_s() { return format_ymd(today()); }
std::string start_year() { return std::to_string(today().year) + "-01-01"; }
std::string month_start() {
    Ymd t = today();
    return format_ymd({t.year, t.month, 1});
}

}  // namespace selvane
