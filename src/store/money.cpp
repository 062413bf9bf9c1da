#include "store/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace selvane {

namespace {

// kAgreeWithin as a count of decimal places: 10^-kAgreePlaces.
constexpr size_t kAgreePlaces = 2;
static_assert(kAgreeWithin == 1e-2, "kAgreePlaces writes kAgreeWithin");

// A finite number's decimal: its sign, and the digits before and after the point.
struct Decimal {
    bool negative = false;
    std::string whole, fraction;
};

Decimal decimal_of(double v) {
    const std::string text = shortest_decimal(v);
    Decimal d;
    size_t at = 0;
    if (text[0] == '-') d.negative = true, at = 1;
    const size_t point = text.find('.', at);
    d.whole = text.substr(at, point == std::string::npos ? std::string::npos : point - at);
    if (point != std::string::npos) d.fraction = text.substr(point + 1);
    return d;
}

// A decimal's magnitude counted in units of 10^-places (places at least as
// many as its fraction has), as digits without leading zeros ("" for 0).
std::string units(const Decimal& d, size_t places) {
    const std::string digits = d.whole + d.fraction + std::string(places - d.fraction.size(), '0');
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "" : digits.substr(first);
}

// The order of two magnitudes written without leading zeros.
int compare(const std::string& x, const std::string& y) {
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    const int c = x.compare(y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string add(const std::string& x, const std::string& y) {
    std::string out;
    int carry = 0;
    for (size_t k = 0; k < std::max(x.size(), y.size()) || carry; ++k) {
        int digit = carry;
        if (k < x.size()) digit += x[x.size() - 1 - k] - '0';
        if (k < y.size()) digit += y[y.size() - 1 - k] - '0';
        out += char('0' + digit % 10);
        carry = digit / 10;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// larger - smaller, both without leading zeros, larger not the smaller.
std::string subtract(const std::string& larger, const std::string& smaller) {
    std::string out;
    int borrow = 0;
    for (size_t k = 0; k < larger.size(); ++k) {
        int digit = larger[larger.size() - 1 - k] - '0' - borrow;
        if (k < smaller.size()) digit -= smaller[smaller.size() - 1 - k] - '0';
        borrow = digit < 0;
        out += char('0' + digit + 10 * borrow);
    }
    while (!out.empty() && out.back() == '0') out.pop_back();
    std::reverse(out.begin(), out.end());
    return out;
}

// The rule itself, digit by digit on the two decimals.
bool decimals_agree(double a, double b) {
    const Decimal x = decimal_of(a), y = decimal_of(b);
    const size_t places = std::max({x.fraction.size(), y.fraction.size(), kAgreePlaces});
    const std::string p = units(x, places), q = units(y, places);
    std::string gap;
    if (x.negative != y.negative) gap = add(p, q);
    else gap = compare(p, q) >= 0 ? subtract(p, q) : subtract(q, p);
    return compare(gap, "1" + std::string(places - kAgreePlaces, '0')) <= 0;
}

// The spacing of the doubles at the magnitude of m (0 for 0).
double spacing(double m) { return m == 0 ? 0 : std::ldexp(1.0, std::ilogb(m) - 52); }

}  // namespace

std::string shortest_decimal(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

bool sums_agree(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    if (a == b) return true;
    // Each decimal lies within half a spacing of its double, and the
    // subtraction rounds by at most one spacing: beyond this margin the
    // difference of the doubles decides; within it the decimals do.
    const double margin = 4 * std::max(spacing(std::max(std::fabs(a), std::fabs(b))), spacing(kAgreeWithin));
    const double gap = std::fabs(a - b);
    if (gap > kAgreeWithin + margin) return false;
    if (gap < kAgreeWithin - margin) return true;
    return decimals_agree(a, b);
}

}  // namespace selvane
