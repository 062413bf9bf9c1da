// An amount written as text, read whole or not at all, as the workbook import
// of the offering and expense screens reads a text cell.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "store/amount_text.h"

using namespace selvane;

TEST(AmountText, ReadsWhatTheWorkbookImportReads) {
    struct Case {
        std::string text;
        std::optional<double> amount;
    };
    const Case cases[] = {
        // Separators between groups of three, blanks around and 원 fall away.
        {"1,500", 1500},
        {"3000원", 3000},
        {" 42.5 ", 42.5},
        {" 500", 500},
        {"1250000.5", 1250000.5},
        {"1,250,000", 1250000},
        {"1,250,000원", 1250000},
        {"1,250,000 원", 1250000},
        {"1 250 000", 1250000},
        {"1\u00a0250\u00a0000", 1250000},
        {"1\u202f250\u202f000원", 1250000},
        {"\t1 250 000\u00a0", 1250000},
        {"\u30001,000\u3000", 1000},
        {"1,250,000.50", 1250000.5},
        {"-5,000", -5000},
        {"+.5", 0.5},
        {"007", 7},
        {"0.250", 0.25},
        // Anything else left over is no amount.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"12만원", std::nullopt},
        {"5천원", std::nullopt},
        {"1.250.000", std::nullopt},
        {"1.250", std::nullopt},
        {"12.500원", std::nullopt},
        {"1,25", std::nullopt},
        {"12,50,000", std::nullopt},
        {"1250,000", std::nullopt},
        {"1,0000", std::nullopt},
        {"1,250,", std::nullopt},
        {",250", std::nullopt},
        {"1  250", std::nullopt},
        {"1.", std::nullopt},
        {"1e3", std::nullopt},
        {"₩1,000", std::nullopt},
        {"1,000원정", std::nullopt},
        {"- 5000", std::nullopt},
        {"원", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"Infinity", std::nullopt},
        {"0x10", std::nullopt},
        {std::string(400, '9'), std::nullopt},  // too large for a double
        {"1,000\xff", std::nullopt},            // not UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(text_amount(c.text), c.amount) << c.text;
}
