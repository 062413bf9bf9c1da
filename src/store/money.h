// The decimal form of a sum of money, and the one rule by which two sums
// agree: the debit and credit of a journal entry when it is written and when
// the consistency report audits it, and a stored cash balance with its
// running sum.
#pragma once

#include <string>

namespace selvane {

// Shortest decimal text that reads back to the same number, never in
// exponent form ("NaN", "inf" and "-inf" for the numbers without one).
std::string shortest_decimal(double v);

// Two sums agree when the decimals they are written as (shortest_decimal)
// differ by at most kAgreeWithin: 100000 and 100000.01 agree, 100000 and
// 100000.02 do not, and neither do 8000000000000000 and 8000000000000007.
// A sum that is not finite agrees with none.
constexpr double kAgreeWithin = 0.01;
bool sums_agree(double a, double b);

// The debit and credit sums of an entry's lines, each added in the order of
// the lines from 0, the way the entry and its audit both add them.
struct LineSums {
    double debit = 0, credit = 0;
    void add(double line_debit, double line_credit) {
        debit += line_debit;
        credit += line_credit;
    }
    bool balanced() const { return sums_agree(debit, credit); }
};

}  // namespace selvane
