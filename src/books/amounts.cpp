// The amount of an offering or an expense as it is read from a request.
#include "books/amounts.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "api/fields.h"

namespace selvane {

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
