/*
 * Builds and reads donation receipt numbers of the form "{year}-{serial}". next_tax_receipt_number
 * finds the year's largest stored serial with kSerialExpr and formats one more.
 * ensure_tax_receipt_year_number gives a receipt such a number when its own number lacks the
 * year's prefix. normalize_typed_receipt_number turns a typed serial or full number into the
 * stored form, or refuses it.
 */
#include "reports/receipt_numbers.h"

#include <cstdio>

#include "store/errors.h"
#include "store/utf8.h"

namespace selvane {

namespace {

// The serial of a stored number is read the way SQLite casts text to an
// integer, from the text after the first hyphen.
constexpr char kSerialExpr[] = "CAST(substr(receipt_number,instr(receipt_number,'-')+1) AS INTEGER)";

// Only ASCII 0 to 9 count, and empty text is not a serial.
bool all_digits(const std::string& t) {
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// parse_i64 errors, such as too many digits, are passed up. Leading zeros drop out, so "007"
// becomes "2024-0007", and "0000" is refused.
Result<std::string> from_serial_text(const std::string& digits, int64_t year) {
    const int64_t n = TRY(parse_i64(digits));
    if (n == 0) return fail("일련번호는 1 이상이어야 합니다");
    return format_receipt_number(year, n);
}

}  // namespace

std::string receipt_prefix(int64_t year) { return std::to_string(year) + "-"; }

std::string format_receipt_number(int64_t year, int64_t serial) {
    char buf[32];
    // The serial is padded to at least four digits; 12345 gives "2024-12345". 32 bytes hold any
    // 64-bit value.
    snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(serial));
    return receipt_prefix(year) + buf;
}

Result<std::string> next_tax_receipt_number(Db& db, int64_t year) {
    const std::string sql = std::string("SELECT MAX(") + kSerialExpr +
                            ") FROM donation_receipts WHERE tax_year=? AND receipt_number LIKE ? AND " + kSerialExpr +
                            ">=0";
    // LIKE '2024-%' limits this to the year's prefix, and >=0 ignores negative serials. Over no
    // rows MAX gives nothing, so the serial stays 1.
    const std::optional<int64_t> largest = TRY(db.opt_i64(sql, {year, receipt_prefix(year) + "%"}));
    int64_t serial = 1;
    // One more than the largest serial, with the addition checked, so INT64_MAX refuses rather
    // than wrapping.
    if (largest && __builtin_add_overflow(*largest, int64_t{1}, &serial))
        return fail("no receipt serial left for " + std::to_string(year));
    return format_receipt_number(year, serial);
}

Result<std::string> ensure_tax_receipt_year_number(Db& db, int64_t id, int64_t year, const std::string& current) {
    // rfind at position 0 tests only for a prefix, so any number already in the year's form is
    // kept unchanged.
    if (current.rfind(receipt_prefix(year), 0) == 0) return current;
    std::string number = TRY(next_tax_receipt_number(db, year));
    TRY_S(db.change_rows("donation_receipts", "id", id, "UPDATE donation_receipts SET receipt_number=? WHERE id=?",
                         {number, id}));
    return number;
}

Result<std::optional<std::string>> normalize_typed_receipt_number(const std::string& typed, int64_t year) {
    const std::string t = trim_unicode(typed);
    if (t.empty()) return std::optional<std::string>();
    // Bare digits are taken as a serial: "12" for 2024 gives "2024-0012".
    if (all_digits(t)) return std::optional<std::string>(TRY(from_serial_text(t, year)));
    const std::string prefix = receipt_prefix(year);
    if (t.rfind(prefix, 0) != 0) return fail("일련번호는 과세연도와 같은 " + prefix + " 형식이어야 합니다");
    // Spaces after the hyphen are trimmed, so "2024- 12" also gives "2024-0012".
    const std::string rest = trim_unicode(t.substr(prefix.size()));
    if (rest.empty()) return fail("cannot parse integer from empty string");
    if (all_digits(rest)) return std::optional<std::string>(TRY(from_serial_text(rest, year)));
    // A prefixed number whose rest is not all digits is kept as typed, e.g. "2024-A1".
    return std::optional<std::string>(t);
}

}  // namespace selvane
