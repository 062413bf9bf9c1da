#include "store/errors.h"

#include <cstring>

namespace selvane {

Result<int64_t> parse_i64(std::string_view t) {
    if (t.empty()) return fail("cannot parse integer from empty string");
    bool neg = false;
    size_t pos = 0;
    if (t[0] == '+' || t[0] == '-') {
        neg = t[0] == '-';
        pos = 1;
        if (t.size() == 1) return fail("invalid digit found in string");
    }
    // Accumulate towards the sign so that INT64_MIN parses.
    int64_t acc = 0;
    for (; pos < t.size(); ++pos) {
        char c = t[pos];
        if (c < '0' || c > '9') return fail("invalid digit found in string");
        int d = c - '0';
        if (__builtin_mul_overflow(acc, int64_t{10}, &acc) ||
            (neg ? __builtin_sub_overflow(acc, int64_t{d}, &acc)
                 : __builtin_add_overflow(acc, int64_t{d}, &acc))) {
            return fail(neg ? "number too small to fit in target type"
                            : "number too large to fit in target type");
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

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int morsel(unsigned char b) {
    if (b >= 'A' && b <= 'Z') return b - 'A';
    if (b >= 'a' && b <= 'z') return b - 'a' + 26;
    if (b >= '0' && b <= '9') return b - '0' + 52;
    if (b == '+') return 62;
    if (b == '/') return 63;
    return -1;
}

Error invalid_symbol(size_t offset, unsigned char b) {
    return fail("Invalid symbol " + std::to_string(b) + ", offset " + std::to_string(offset) + ".");
}
}  // namespace

std::string base64_encode(const void* data, size_t len) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve((len + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= len; i += 3) {
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (len - i == 1) {
        uint32_t v = uint32_t(p[i]) << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (len - i == 2) {
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

Result<std::string> base64_decode(std::string_view in) {
    const size_t n = in.size();
    const size_t rem = n % 4;
    // A lone trailing byte that is not an alphabet symbol is reported first.
    if (rem == 1) {
        unsigned char last = in[n - 1];
        if (last != '=' && morsel(last) < 0) return invalid_symbol(n - 1, last);
    }
    // Every quad but the last is plain data; the last may carry padding.
    size_t body = n - rem;
    body = rem == 0 ? (body >= 4 ? body - 4 : 0) : body;

    std::string out;
    out.reserve(n / 4 * 3 + 3);
    for (size_t q = 0; q < body; q += 4) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            unsigned char b = in[q + k];
            int m = morsel(b);
            if (m < 0) return invalid_symbol(q + k, b);
            v = (v << 6) | uint32_t(m);
        }
        out += char(v >> 16);
        out += char((v >> 8) & 0xff);
        out += char(v & 0xff);
    }

    int morsels[4] = {0, 0, 0, 0};
    size_t count = 0, pads = 0, first_pad = 0;
    unsigned char last_symbol = 0;
    for (size_t k = 0; body + k < n; ++k) {
        unsigned char b = in[body + k];
        if (b == '=') {
            if (k < 2) return invalid_symbol(body + k, b);
            if (pads == 0) first_pad = k;
            ++pads;
            continue;
        }
        if (pads > 0) return invalid_symbol(body + first_pad, '=');
        int m = morsel(b);
        if (m < 0) return invalid_symbol(body + k, b);
        last_symbol = b;
        morsels[count++] = m;
    }
    if (n != 0 && count < 2) return fail("Invalid input length: " + std::to_string(body + count));
    if ((pads + count) % 4 != 0) return fail("Invalid padding");

    uint32_t bits = 0;
    for (size_t k = 0; k < 4; ++k) bits = (bits << 6) | uint32_t(morsels[k]);
    size_t bytes = count * 6 / 8;  // 0, 1, 2 or 3
    uint32_t unused_mask = bytes == 3 ? 0 : (0xFFFFFFu >> (bytes * 8));
    if (count > 0 && (bits & unused_mask) != 0) {
        return fail("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                    std::to_string(body + count - 1) + ".");
    }
    for (size_t k = 0; k < bytes; ++k) out += char((bits >> (16 - 8 * k)) & 0xff);
    return out;
}

}  // namespace selvane
