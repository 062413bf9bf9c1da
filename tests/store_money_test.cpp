// The rule by which two sums agree, at the edge of 0.01 and at the ends of
// the doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "store/money.h"

using namespace selvane;

namespace {

// Expectations pin the agreement rule at its edges: 100000 against 100000.01 agrees while
// 100000.02 does not, 99.9899999 just misses 100, and 0.30000000000000004 agrees with 0.31.
TEST(StoreMoney, SumsAgreeWhenTheirDecimalsDifferByACentAtMost) {
    // Neither infinity nor NaN agrees with anything, not even with itself.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        double a, b;
        bool agree;
    } cases[] = {
        {100000, 100000.01, true},
        {100000.01, 100000, true},
        {100000, 100000.02, false},
        {100, 99.995, true},
        {100, 99.98, false},
        {100, 99.9899999, false},
        {0.1 + 0.2, 0.31, true},  // 0.30000000000000004 against 0.31
        {0.1 + 0.2, 0.29, false},
        {-0.005, 0.005, true},
        {-0.0, 0.01, true},
        {1e-300, 0.01, true},
        {-1e-300, 0.01, false},
        {123456789012.34, 123456789012.35, true},
        {123456789012.34, 123456789012.36, false},
        {1e300, 1e300, true},
        {1e300, std::nextafter(1e300, inf), false},
        {8e15, 8e15 + 7, false},
        {9e15, 9e15 + 1, false},
        {inf, inf, false},
        {nan, nan, false},
        {0, nan, false},
    };
    // Each pair is tried both ways round, so the rule must be symmetric; the message prints both
    // sums in shortest form so a failing case names its inputs.
    for (const Case& c : cases) {
        EXPECT_EQ(sums_agree(c.a, c.b), c.agree) << shortest_decimal(c.a) << " against " << shortest_decimal(c.b);
        EXPECT_EQ(sums_agree(c.b, c.a), c.agree) << shortest_decimal(c.b) << " against " << shortest_decimal(c.a);
    }
}

}  // namespace
