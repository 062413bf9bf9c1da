// The one UTF-8 decoder, the one white-space table and the trimming built on
// it, on well-formed and ill-formed bytes.
#include <gtest/gtest.h>

#include <string>

#include "store/utf8.h"

using namespace selvane;

TEST(Utf8, DecoderTakesWellFormedSequencesOnly) {
    struct Case {
        std::string bytes;
        size_t len;  // 0: not a well-formed sequence
        uint32_t cp;
    };
    const Case cases[] = {
        {"A", 1, 'A'},
        {"\xea\xb8\x88", 3, 0xAE08},  // 금
        {"\xe3\x80\x80", 3, 0x3000},  // full-width space
        {"\xf0\x9f\x98\x80", 4, 0x1F600},
        {"\xc2\xa0", 2, 0xA0},
        {"\x80", 0, 0},              // stray continuation byte
        {"\xc0\xa0", 0, 0},          // overlong space
        {"\xe3\x80", 0, 0},          // cut short
        {"\xe3\xc0\x80", 0, 0},      // second byte no continuation
        {"\xed\xa0\x80", 0, 0},      // surrogate
        {"\xf4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
        {"\xff", 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t cp = 0;
        size_t len = next_code_point(c.bytes, 0, cp);
        EXPECT_EQ(len, c.len) << c.bytes;
        if (c.len) {
            EXPECT_EQ(cp, c.cp) << c.bytes;
        }
        EXPECT_EQ(valid_utf8(c.bytes), c.len == c.bytes.size()) << c.bytes;
        if (c.len) {
            std::string back;
            put_utf8(back, cp);
            EXPECT_EQ(back, c.bytes);
        }
    }
    EXPECT_TRUE(valid_utf8(""));
    EXPECT_TRUE(valid_utf8(std::string("a\0b", 3)));
}

TEST(Utf8, WhiteSpaceIsTheUnicodeSetAndWellFormed) {
    const struct {
        std::string bytes;
        size_t len;
    } cases[] = {
        {" ", 1},
        {"\t", 1},
        {"\r", 1},
        {"\v", 1},
        {"\xc2\x85", 2},
        {"\xc2\xa0", 2},
        {"\xe1\x9a\x80", 3},
        {"\xe2\x80\x80", 3},
        {"\xe2\x80\x8a", 3},
        {"\xe2\x80\xa8", 3},
        {"\xe2\x80\xa9", 3},
        {"\xe2\x80\xaf", 3},
        {"\xe2\x81\x9f", 3},
        {"\xe3\x80\x80", 3},
        {"a", 0},
        {"\xea\xb8\x88", 0},
        {"\xe2\x80\x8b", 0},  // zero-width space is none
        {"\xc0\xa0", 0},
        {"\xe3\x80", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(space_len(c.bytes, 0), c.len) << c.bytes;
}

TEST(Utf8, TrimmingCutsWhiteSpaceAtBothEndsOnly) {
    const struct {
        std::string text, trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\xe3\x80\x80\xe2\x80\x83 ", ""},
        {"  a b  ", "a b"},
        {"\xe3\x80\x80헌금\xe3\x80\x80", "헌금"},
        {"\xc2\xa0x\xe2\x81\x9f", "x"},
        {"\xe2\x80\x8bx", "\xe2\x80\x8bx"},  // zero-width space stays
        // A stray byte is a character of its own; a cut sequence takes what it announces.
        {" \xff ", "\xff"},
        {"x\xe3  ", "x\xe3  "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_unicode(c.text), c.trimmed) << c.text;
        EXPECT_EQ(is_blank(c.text), c.trimmed.empty()) << c.text;
    }
}
