#include "store/amount_text.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "store/utf8.h"

namespace selvane {

namespace {

constexpr uint32_t kWon = 0xC6D0;  // 원

bool digit_at(std::string_view t, size_t p) { return p < t.size() && t[p] >= '0' && t[p] <= '9'; }

size_t digits_from(std::string_view t, size_t p) {
    size_t q = p;
    while (digit_at(t, q)) ++q;
    return q - p;
}

// The length of a group separator at t[p] (a comma or one blank), 0 when there is none.
size_t separator_len(std::string_view t, size_t p) {
    if (p < t.size() && t[p] == ',') return 1;
    return space_len(t, p);
}

}  // namespace

std::optional<double> text_amount(std::string_view raw) {
    if (!valid_utf8(raw)) return std::nullopt;
    const std::string text = trim_unicode(raw);
    const std::string_view t(text);
    size_t p = 0;
    std::string number;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) number += t[p++];
    // The digits: one run, or one to three digits and groups of three.
    const size_t run = digits_from(t, p);
    number.append(t.substr(p, run));
    p += run;
    bool grouped = false;
    if (run >= 1 && run <= 3)
        for (size_t sep; (sep = separator_len(t, p)) > 0 && digits_from(t, p + sep) >= 3;) {
            number.append(t.substr(p + sep, 3));
            p += sep + 3;
            grouped = true;
        }
    const size_t whole_end = p;
    size_t fraction = 0;
    if (p < t.size() && t[p] == '.' && digit_at(t, p + 1)) {
        fraction = digits_from(t, p + 1);
        number.append(t.substr(p, fraction + 1));
        p += fraction + 1;
    }
    if (run == 0 && fraction == 0) return std::nullopt;
    // What follows: blanks and one 원, then the end.
    while (size_t n = space_len(t, p)) p += n;
    uint32_t cp = 0;
    if (size_t n = p < t.size() ? next_code_point(t, p, cp) : 0; n && cp == kWon) p += n;
    if (p != t.size()) return std::nullopt;
    // "1.250" reads as 1,250 as often as 1.25: either reading may be wrong.
    if (!grouped && fraction == 3 && run >= 1 && run <= 3 && t[whole_end - run] != '0') return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace selvane
