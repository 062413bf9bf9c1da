// Calendar days: month lengths and the day part of a stored date.
#include <gtest/gtest.h>

#include <string>

#include "store/dates.h"

using namespace selvane;

namespace {

// 1900 is not a leap year (divisible by 100), while 2000 is (divisible by 400). A month outside 1
// to 12 gives 0.
TEST(Dates, LastDayOfMonth) {
    EXPECT_EQ(last_day(2024, 2), 29);
    EXPECT_EQ(last_day(2023, 2), 28);
    EXPECT_EQ(last_day(1900, 2), 28);
    EXPECT_EQ(last_day(2000, 2), 29);
    EXPECT_EQ(last_day(2024, 4), 30);
    EXPECT_EQ(last_day(2024, 12), 31);
    EXPECT_EQ(last_day(2024, 0), 0);
    EXPECT_EQ(last_day(2024, 13), 0);
}

// day_of keeps the first ten characters. Here recalc_day gives "1900-01-01" when that part is
// shorter than ten characters, and otherwise the same text. Each invalid UTF-8 byte counts as one
// character.
TEST(Dates, DayPartOfAStoredDate) {
    const struct {
        std::string stored, day, recalc;
    } cases[] = {
        {"2024-03-05", "2024-03-05", "2024-03-05"},
        {"2024-03-05 10:20:00", "2024-03-05", "2024-03-05"},
        {"2024-3-5", "2024-3-5", "1900-01-01"},
        {"", "", "1900-01-01"},
        // Characters, not bytes: ten Korean letters are thirty bytes.
        {"가나다라마바사아자차카", "가나다라마바사아자차", "가나다라마바사아자차"},
        {"\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff",
         "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(day_of(c.stored), c.day) << c.stored;
        EXPECT_EQ(recalc_day(c.stored), c.recalc) << c.stored;
    }
}

}  // namespace
