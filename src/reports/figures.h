// Rounding rules shared by the reports: percentages with one decimal and money
// to the cent, both rounding halves away from zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "store/dates.h"

namespace selvane {

// part / base as a percentage with one decimal; 0 when the base is 0.
inline double rate(double part, double base) {
    if (base == 0) return 0;
    return std::round(part / base * 1000.0) / 10.0;
}

// The value rounded to two decimals.
inline double cents(double v) { return std::round(v * 100.0) / 100.0; }

// Days of a month for any 64-bit year (the leap rule repeats every 400 years).
inline int month_days(int64_t year, int month) { return last_day(int(year % 400 + 400), month); }

// "{year}-{mm}-{dd}" with the year in plain decimal.
inline std::string ymd_text(int64_t year, int month, int day) {
    char buf[8];
    snprintf(buf, sizeof buf, "-%02d-%02d", month, day);
    return std::to_string(year) + buf;
}

}  // namespace selvane
