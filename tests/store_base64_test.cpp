// Base64 of uploads: canonical decoding and its error texts.
#include <gtest/gtest.h>

#include "store/base64.h"
#include "store/errors.h"

using namespace selvane;

// Each pass round-trips the current bytes and then appends one more, so lengths 0 to 39 cover
// every remainder of length mod 3: no padding, one '=' and two '='. The byte n*37 wraps in char,
// so high bytes occur too.
TEST(Base64, RoundTripsEveryLength) {
    std::string bytes;
    for (int n = 0; n < 40; ++n) {
        auto back = base64_decode(base64_encode(bytes));
        ASSERT_TRUE(back.ok()) << n << ": " << back.text();
        EXPECT_EQ(back.value(), bytes);
        bytes += char(n * 37);
    }
}

// A null error means decoding must succeed. The rest show the rules: a length of 1 mod 4 is a
// length error, a missing '=' is a padding error, '=' before the tail is an invalid symbol, and a
// last symbol with unused bits set is rejected. Offsets count from zero.
TEST(Base64, ErrorTexts) {
    struct Case {
        const char* in;
        const char* error;
    } cases[] = {
        {"QUJD*EVG", "Invalid symbol 42, offset 4."},
        {"QUJDREVG\n", "Invalid symbol 10, offset 8."},
        {"QUJDR", "Invalid input length: 5"},
        {"Q", "Invalid input length: 1"},
        {"QUI", "Invalid padding"},
        {"QUI=", nullptr},
        {"QUJ=", "Invalid last symbol 74, offset 2."},
        {"QR==", "Invalid last symbol 82, offset 1."},
        {"QQ==", nullptr},
        {"QQ=", "Invalid padding"},
        {"=QQ=", "Invalid symbol 61, offset 0."},
        {"Q===", "Invalid symbol 61, offset 1."},
        {"QQ==QQ==", "Invalid symbol 61, offset 2."},
        {"QQ=A", "Invalid symbol 61, offset 2."},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        auto r = base64_decode(c.in);
        if (!c.error) {
            EXPECT_TRUE(r.ok()) << c.in << ": " << (r.ok() ? "" : r.text());
        } else {
            ASSERT_FALSE(r.ok()) << c.in;
            EXPECT_EQ(r.text(), c.error) << c.in;
        }
    }
}
