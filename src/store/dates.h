// Calendar days as "YYYY-MM-DD" text: checks, today and the default range
// bounds, the normalising of a typed date and the day part of a stored one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace selvane {

// A calendar day.
struct Ymd {
    int year, month, day;
};
// The day exists in the proleptic Gregorian calendar.
bool valid_ymd(int y, int m, int d);
Ymd today();                // local calendar day
std::string today_s();      // "%Y-%m-%d"
std::string start_year();   // 1 January of this year
std::string month_start();  // the first of the current month
// "YYYY-MM-DD"; a year outside 0..9999 carries its sign.
std::string format_ymd(const Ymd& d);
int last_day(int year, int month);  // 0 for a month outside 1..12
// A typed date, trimmed of Unicode white space, as "YYYY-MM-DD"; none when
// it is not a real day.
std::optional<std::string> normalize_date(const std::string& t);
// The first ten characters of a date text (the whole text when shorter).
std::string day_of(std::string_view date);
// The day to recompute from: the first ten characters, "1900-01-01" when shorter.
std::string recalc_day(std::string_view date);

}  // namespace selvane
