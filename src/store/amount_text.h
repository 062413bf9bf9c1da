// An amount written as text, read the way the workbook import of the offering
// and expense screens reads a text cell: whole or not at all.
#pragma once

#include <optional>
#include <string_view>

namespace selvane {

// White space around the text falls away; then an optional sign, the digits
// either in one run or in groups of three after the first one to three
// digits, each group set off by one comma or one blank, an optional decimal
// fraction, and an optional trailing 원 (blanks before it allowed).
// "1,250,000원" and "1 250 000" are 1250000, "-5000" keeps its sign. Anything
// else (만, dots between groups such as "1.250", letters, an exponent, a
// misplaced separator, an empty text, bytes that are not UTF-8, a figure too
// large for a double) is no amount.
std::optional<double> text_amount(std::string_view text);

}  // namespace selvane
