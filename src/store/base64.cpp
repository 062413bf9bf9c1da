// Standard base64 with padding: the encoder and the canonical decoder.
#include "store/base64.h"

#include <array>
#include <cstdint>

namespace selvane {

namespace {
// Index k holds the symbol for the six-bit value k; the decoder's table is built from this string,
// so both directions share one alphabet.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six-bit value of one alphabet symbol, or -1 for any other byte including '='; it checks the
// lone trailing byte and the last quad, where each byte is judged one at a time.
int morsel(unsigned char b) {
    if (b >= 'A' && b <= 'Z') return b - 'A';
    if (b >= 'a' && b <= 'z') return b - 'a' + 26;
    if (b >= '0' && b <= '9') return b - '0' + 52;
    if (b == '+') return 62;
    if (b == '/') return 63;
    return -1;
}

// The byte is shown as its decimal value with its zero-based offset: a '*' at offset 5 reads
// "Invalid symbol 42, offset 5.".
Error invalid_symbol(size_t offset, unsigned char b) {
    return fail("Invalid symbol " + std::to_string(b) + ", offset " + std::to_string(offset) + ".");
}
}  // namespace

std::string base64_encode(const void* data, size_t len) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    // This is the exact output size, because every started group of three bytes gives four
    // symbols: len 4 gives (4+2)/3*4 = 8.
    out.reserve((len + 2) / 3 * 4);
    size_t i = 0;
    // Each full group of three bytes becomes a 24-bit value, cut into four six-bit indexes, high
    // bits first.
    for (; i + 3 <= len; i += 3) {
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // With one byte left, its eight bits fill two symbols (the second ends in four zero bits) and
    // two pads follow; with two bytes left, they fill three symbols and one pad follows.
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
    // When n is a multiple of four, the last quad is held back for the padding checks: n = 12
    // leaves body 8. Otherwise every whole quad is body, and the 1 to 3 leftover bytes form a tail
    // that then fails the length or padding check.
    body = rem == 0 ? (body >= 4 ? body - 4 : 0) : body;

    // Whole database files pass through here: decode the plain quads through
    // a table straight into the buffer.
    static const std::array<int8_t, 256> table = [] {
        std::array<int8_t, 256> t;
        t.fill(-1);
        for (int k = 0; k < 64; ++k) t[static_cast<unsigned char>(kAlphabet[k])] = int8_t(k);
        return t;
    }();
    std::string out;
    // The extra three bytes leave room for the tail, so appending it later does not reallocate.
    out.reserve(n / 4 * 3 + 3);
    out.resize(body / 4 * 3);
    char* o = out.data();
    for (size_t q = 0; q < body; q += 4) {
        const int a = table[static_cast<unsigned char>(in[q])], b = table[static_cast<unsigned char>(in[q + 1])],
                  c = table[static_cast<unsigned char>(in[q + 2])], d = table[static_cast<unsigned char>(in[q + 3])];
        // Any negative entry makes the OR negative; the inner loop then finds the first offending
        // byte of the quad, which must exist, so the loop always returns.
        if ((a | b | c | d) < 0) {
            for (size_t k = 0;; ++k)
                if (table[static_cast<unsigned char>(in[q + k])] < 0)
                    return invalid_symbol(q + k, static_cast<unsigned char>(in[q + k]));
        }
        // Four six-bit values make 24 bits, which split into three bytes, high byte first.
        const uint32_t v = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
        o[0] = char(v >> 16);
        o[1] = char((v >> 8) & 0xff);
        o[2] = char(v & 0xff);
        o += 3;
    }

    int morsels[4] = {0, 0, 0, 0};
    size_t count = 0, pads = 0, first_pad = 0;
    unsigned char last_symbol = 0;
    // The tail holds 0 to 4 bytes; '=' may stand only at its third or fourth place, and no symbol
    // may follow a '='.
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
    // Fewer than two data symbols carry less than one byte, as with a single leftover symbol; an
    // empty input passes and decodes to nothing.
    if (n != 0 && count < 2) return fail("Invalid input length: " + std::to_string(body + count));
    // Padding is required, because symbols and pads together must fill the quad: "QQ" without "=="
    // is refused.
    if ((pads + count) % 4 != 0) return fail("Invalid padding");

    uint32_t bits = 0;
    for (size_t k = 0; k < 4; ++k) bits = (bits << 6) | uint32_t(morsels[k]);
    // Two symbols give one byte, three give two and four give three; count is 0 only for an empty
    // input.
    size_t bytes = count * 6 / 8;  // 0, 1, 2 or 3
    // The bits after the last whole byte must be zero for the text to be canonical: for one byte
    // the low 16 of the 24 bits are checked, for two bytes the low 8, so "QR==" is refused
    // although it carries the same byte as "QQ==".
    uint32_t unused_mask = bytes == 3 ? 0 : (0xFFFFFFu >> (bytes * 8));
    if (count > 0 && (bits & unused_mask) != 0) {
        return fail("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                    std::to_string(body + count - 1) + ".");
    }
    // The bytes come off the top of the 24 bits, with shifts of 16, 8 and 0.
    for (size_t k = 0; k < bytes; ++k) out += char((bits >> (16 - 8 * k)) & 0xff);
    return out;
}

}  // namespace selvane
