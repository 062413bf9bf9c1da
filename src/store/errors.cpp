/*
 * Turns text and OS error codes into the program's values and display texts. A strict decimal
 * parser reports each rejection with its own text, and errno or std::error_code values become the
 * system message followed by the code. Both fixed texts for staff are defined here, one with the
 * books' file name built in.
 */
#include "store/errors.h"

#include <array>
#include <cstring>

#include "store/filenames.h"

namespace selvane {

const char kDamagedBooks[] =
    "장부 파일이 손상되어 이 작업을 할 수 없습니다. 시스템 설정 → 복원에서 백업 파일로 장부를 되살려 주세요.";

const std::string kUnwritableBooks = std::string("장부 파일에 쓸 수 없어 기록하지 못했습니다. 장부 파일(") +
                                     kDbFileName +
                                     ")과 그 파일이 있는 폴더에 쓰기 권한이 있는지 확인한 뒤 프로그램을 다시 "
                                     "시작해 주세요.";

Result<int64_t> parse_i64(std::string_view t) {
    if (t.empty()) return fail("cannot parse integer from empty string");
    bool neg = false;
    size_t pos = 0;
    if (t[0] == '+' || t[0] == '-') {
        neg = t[0] == '-';
        pos = 1;
        // A lone sign has no digits, so "+" and "-" both fail here instead of parsing as 0.
        if (t.size() == 1) return fail("invalid digit found in string");
    }
    // Accumulate towards the sign so that INT64_MIN parses.
    int64_t acc = 0;
    for (; pos < t.size(); ++pos) {
        char c = t[pos];
        if (c < '0' || c > '9') return fail("invalid digit found in string");
        int d = c - '0';
        // Overflow is checked at every digit. "-9223372036854775808" ends exactly at INT64_MIN,
        // while "9223372036854775808" fails on its final add.
        if (__builtin_mul_overflow(acc, int64_t{10}, &acc) ||
            (neg ? __builtin_sub_overflow(acc, int64_t{d}, &acc) : __builtin_add_overflow(acc, int64_t{d}, &acc))) {
            return fail(neg ? "number too small to fit in target type" : "number too large to fit in target type");
        }
    }
    return acc;
}

std::string os_error_text(int code) {
    char buf[256];
    // GNU strerror_r returns the message pointer.
    const char* msg = strerror_r(code, buf, sizeof buf);
    return std::string(msg) + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& ec) {
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return os_error_text(ec.value());
    return ec.message();
}

}  // namespace selvane
