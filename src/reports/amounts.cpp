#include "reports/amounts.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "api/fields.h"

namespace selvane {

namespace {
// True when the value is a number, or a text that reads whole as one, that is
// not finite.
bool non_finite(const json& x) {
    if (x.is_number()) return !std::isfinite(x.get<double>());
    if (!x.is_string()) return false;
    std::string t;
    for (char c : x.get_ref<const std::string&>())
        if (c != ',') t += c;
    if (t.empty()) return false;
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() && !std::isfinite(d);
}
}  // namespace

Result<std::optional<double>> finite_amount(const json& v, const char* key) {
    if (v.is_object()) {
        auto it = v.find(key);
        if (it != v.end() && non_finite(*it)) return fail(std::string(key) + " must be a finite number");
    }
    return f(v, key);
}

}  // namespace selvane
