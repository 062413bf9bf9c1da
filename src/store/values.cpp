/*
 * Turns loosely typed JSON request fields into checked text, integers, amounts and calendar days,
 * and supplies the date, paging, counting, query and folder helpers that handlers build on. Every
 * field reader starts from one shared lookup that gives nothing for a non-object or a missing key,
 * then applies its own strict text rule. Amounts must pass a digits-only grammar before strtod
 * runs. Dates are trimmed, cut to ten bytes and parsed as year, month and day, then printed in one
 * zero-padded form by format_ymd. date_range and required_date read through p_date, so any date
 * they take from a request is already in that form, and qs turns any prepared statement into a
 * JSON array of row objects.
 */
#include "store/values.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

#include <cmath>
#include <ctime>

#include "store/errors.h"

namespace selvane {

namespace {
// This is the first step of every reader, so readers can be given any JSON value: a non-object or
// a missing key both give null.
const json* field(const json& v, const char* key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    if (it == v.end()) return nullptr;
    return &*it;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Text is returned as it is, and integers come back as decimal text, so "12" and 12 read alike. A
// float such as 12.5, a bool, null or an array gives absent.
std::optional<std::string> s(const json& v, const char* key) {
    const json* x = field(v, key);
    if (!x) return std::nullopt;
    if (x->is_string()) return x->get<std::string>();
    // Signed integers are printed here, e.g. -12 gives "-12"; unsigned ones fall through to the
    // range check below.
    if (x->is_number_integer() && !x->is_number_unsigned()) return std::to_string(x->get<int64_t>());
    if (x->is_number_unsigned()) {
        uint64_t u = x->get<uint64_t>();
        // An unsigned value above INT64_MAX is not printed and ends as absent.
        if (u <= uint64_t(INT64_MAX)) return std::to_string(u);
    }
    return std::nullopt;
}

// Works like s, except that an empty text also counts as absent; white space alone is still a
// value, so "  " stays present.
std::optional<std::string> p_s(const json& v, const char* key) {
    auto t = s(v, key);
    if (!t || t->empty()) return std::nullopt;
    return t;
}

// Turns parse_i64's Result into an optional: any text it refuses becomes absent, and its error
// text is dropped.
std::optional<int64_t> parse_int_text(const std::string& t) {
    auto r = parse_i64(t);
    if (!r.ok()) return std::nullopt;
    return r.value();
}

// Integers pass through when they fit int64_t, and strings go through the strict integer text
// rule. Floats (even 42.0), bools and null give absent.
std::optional<int64_t> i(const json& v, const char* key) {
    const json* x = field(v, key);
    if (!x) return std::nullopt;
    if (x->is_number_unsigned()) {
        uint64_t u = x->get<uint64_t>();
        if (u > uint64_t(INT64_MAX)) return std::nullopt;
        return int64_t(u);
    }
    if (x->is_number_integer()) return x->get<int64_t>();
    if (x->is_string()) return parse_int_text(x->get<std::string>());
    return std::nullopt;
}

// Commas are removed anywhere, not only between digit groups, so "1,234.5" and "1,2,34.5" both
// read as 1234.5. A text made only of commas becomes empty and fails the digit check.
std::optional<double> parse_amount_text(const std::string& raw) {
    std::string t;
    t.reserve(raw.size());
    for (char c : raw)
        if (c != ',') t += c;
    // sign? digits [. digits] | . digits, then optional exponent; nothing else.
    size_t p = 0, n = t.size();
    if (p < n && (t[p] == '+' || t[p] == '-')) ++p;
    size_t int_digits = 0, frac_digits = 0;
    while (p < n && is_digit(t[p])) ++p, ++int_digits;
    if (p < n && t[p] == '.') {
        ++p;
        while (p < n && is_digit(t[p])) ++p, ++frac_digits;
    }
    // At least one digit is needed before or after the point, which refuses ".", "+" and an empty
    // text but allows ".5" and "5.".
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (p < n && (t[p] == 'e' || t[p] == 'E')) {
        ++p;
        if (p < n && (t[p] == '+' || t[p] == '-')) ++p;
        size_t exp_digits = 0;
        while (p < n && is_digit(t[p])) ++p, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    // The grammar runs before strtod because strtod alone would also accept leading white space,
    // hex, "inf" and "nan". Any byte left over here, such as a currency sign, refuses the whole
    // text.
    if (p != n) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    // Since the grammar has already matched, this check mostly catches overflow: "1e400" becomes
    // infinity and is refused. Underflow towards zero stays finite and is kept.
    if (end != t.c_str() + n || !std::isfinite(d)) return std::nullopt;
    return d;
}

// JSON numbers of any kind are read as double. Text goes through parse_amount_text, so "1,234" and
// 1234 give the same amount; bools, null and containers give absent.
std::optional<double> f(const json& v, const char* key) {
    const json* x = field(v, key);
    if (!x) return std::nullopt;
    if (x->is_number()) {
        double d = x->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    if (x->is_string()) return parse_amount_text(x->get<std::string>());
    return std::nullopt;
}

// The month is checked before last_day is called. The year has no range here, e.g. (2023, 2, 29)
// fails because last_day gives 28.
bool valid_ymd(int y, int m, int d) {
    if (m < 1 || m > 12 || d < 1) return false;
    return d <= last_day(y, m);
}

// Uses the Gregorian leap rule: February has 29 days in 2024 and 2000, and 28 in 1900 and 2023.
int last_day(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2) {
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return days[month - 1];
}

// Years 0..9999 are zero-padded to four digits. Negative years keep four digits after a minus (-1
// gives "-0001-01-01"), and larger years get a plus with no padding (10000 gives "+10000-01-01").
// Month and day are printed as given, without checks.
std::string format_ymd(const Ymd& d) {
    char buf[32];
    if (d.year >= 0 && d.year <= 9999)
        snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    else if (d.year < 0)
        snprintf(buf, sizeof buf, "-%04d-%02d-%02d", -d.year, d.month, d.day);
    else
        snprintf(buf, sizeof buf, "+%d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

namespace {
bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Length of the Unicode white-space character at pos, 0 when there is none.
size_t ws_len(const std::string& t, size_t pos) {
    // Callers must keep pos below t.size(), because at(0) is read without a check; the later byte
    // reads are guarded by left.
    const auto at = [&](size_t k) { return static_cast<unsigned char>(t[pos + k]); };
    const size_t left = t.size() - pos;
    unsigned char c = at(0);
    if (is_blank(c)) return 1;
    // U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000
    if (c == 0xC2 && left >= 2 && (at(1) == 0xA0 || at(1) == 0x85)) return 2;
    // Every remaining white-space form is a three-byte UTF-8 sequence, so a shorter tail cannot
    // match.
    if (left < 3) return 0;
    if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;
    if (c == 0xE2 && at(1) == 0x80 && ((at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF))
        return 3;
    if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;
    if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;
    return 0;
}

// Advances p over whole white-space characters and stops at the first other byte or at the end; p
// is unchanged when there is none.
void skip_ws(const std::string& t, size_t& p) {
    while (p < t.size()) {
        size_t len = ws_len(t, p);
        if (!len) break;
        p += len;
    }
}

// Reads up to max_digits digits after optional white space; false when there are none.
bool read_number(const std::string& t, size_t& p, size_t max_digits, long long& out) {
    skip_ws(t, p);
    size_t start = p;
    long long v = 0;
    // The digit cap ends the read without an error. With max_digits 2, the text "123" yields 12
    // and leaves p on the 3 for the caller's next check.
    while (p < t.size() && is_digit(t[p]) && p - start < max_digits) {
        v = v * 10 + (t[p] - '0');
        ++p;
    }
    if (p == start) return false;
    out = v;
    return true;
}

// Trims Unicode white space at both ends.
std::string trim_ws(const std::string& t) {
    size_t b = 0;
    skip_ws(t, b);
    size_t e = t.size();
    // Trailing: step back over whole white-space characters.
    while (e > b) {
        bool found = false;
        // Tries each length that ends exactly at e. A lead byte near the end cannot match because
        // ws_len then sees too few bytes, and l never reaches before b.
        for (size_t l = 1; l <= 3 && l <= e - b; ++l) {
            if (ws_len(t, e - l) == l) {
                e -= l;
                found = true;
                break;
            }
        }
        if (!found) break;
    }
    return t.substr(b, e - b);
}
}  // namespace

// Keeps the day part of a loose date text and checks that the day exists. Example: "  2024-3-5 "
// is trimmed to "2024-3-5" (eight bytes, kept whole), read as 2024, 3, 5, and returned as
// "2024-03-05".
std::optional<std::string> normalize_date(const std::string& raw) {
    if (raw.empty()) return std::nullopt;
    // After trimming, "2024-03-05T10:20:00" is cut to its first ten bytes. "2024-3-5x" has only
    // nine bytes, so the x stays and the end check below refuses it. No cut is made when the next
    // byte continues a multi-byte character.
    std::string t = trim_ws(raw);
    // Keep the first ten bytes when they end on a character boundary.
    if (t.size() >= 10 && (t.size() == 10 || (static_cast<unsigned char>(t[10]) & 0xC0) != 0x80))
        t = t.substr(0, 10);
    size_t p = 0;
    skip_ws(t, p);
    bool neg = false, signed_year = false;
    // A sign makes the year signed. No white space may follow the sign, and up to nine digits are
    // read, so "+ 2024-1-2" fails while "+10000-1-1" passes.
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) {
        neg = t[p] == '-';
        signed_year = true;
        ++p;
    }
    long long y = 0, m = 0, d = 0;
    if (signed_year) {
        size_t start = p;
        while (p < t.size() && is_digit(t[p]) && p - start < 9) y = y * 10 + (t[p++] - '0');
        if (p == start) return std::nullopt;
    } else if (!read_number(t, p, 4, y)) {
        return std::nullopt;
    }
    // Each dash must follow its number directly, because white space is skipped only before a
    // number. This makes "2024- 3- 5" valid and "2024 -03-05" invalid.
    if (p >= t.size() || t[p] != '-') return std::nullopt;
    ++p;
    if (!read_number(t, p, 2, m)) return std::nullopt;
    if (p >= t.size() || t[p] != '-') return std::nullopt;
    ++p;
    if (!read_number(t, p, 2, d)) return std::nullopt;
    // Any byte left after the day refuses the text.
    if (p != t.size()) return std::nullopt;
    int year = int(neg ? -y : y);
    // Years outside this span are refused before the day check and the formatting.
    if (year > 262143 || year < -262144) return std::nullopt;
    if (!valid_ymd(year, int(m), int(d))) return std::nullopt;
    return format_ymd({year, int(m), int(d)});
}

// Integer fields are turned into text by s and then fail the date grammar, e.g. 45292.
std::optional<std::string> p_date(const json& v, const char* key) {
    auto t = s(v, key);
    if (!t || t->empty()) return std::nullopt;
    return normalize_date(*t);
}

// Uses the local time zone. tm_year counts from 1900 and tm_mon from 0, which is why the offsets
// are added.
Ymd today() {
    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    return {lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday};
}

std::string today_s() { return format_ymd(today()); }
// Built from the year alone, e.g. 2024 gives "2024-01-01".
std::string start_year() { return std::to_string(today().year) + "-01-01"; }
std::string month_start() {
    Ymd t = today();
    return format_ymd({t.year, t.month, 1});
}

// Each bound falls back to its default when it is missing or not a valid day, and the defaults are
// used without checks. Reversed bounds are swapped by text order, which matches calendar order for
// four-digit years.
std::pair<std::string, std::string> date_range(const json& params, const std::string& def_start,
                                               const std::string& def_end) {
    std::string start = p_date(params, "start_date").value_or(def_start);
    std::string end = p_date(params, "end_date").value_or(def_end);
    if (start > end) std::swap(start, end);
    return {start, end};
}

// An absent or unreadable limit stays absent. A present one is clamped to 1..5000, so 0 becomes 1
// and 100000 becomes 5000. The offset is 0 unless a positive value is given.
std::pair<std::optional<int64_t>, int64_t> list_limit(const json& params) {
    std::optional<int64_t> limit = i(params, "limit");
    if (limit) *limit = std::clamp<int64_t>(*limit, 1, 5000);
    int64_t offset = 0;
    if (auto o = i(params, "offset"); o && *o > 0) offset = *o;
    return {limit, offset};
}

// table, date_col and filter.condition are joined into the SQL text, and only filter.params and
// the two dates are bound. The filter's parameters go first because its condition comes before the
// BETWEEN.
Result<json> count_rows(Db& db, const char* table, const char* date_col, const std::string& start,
                        const std::string& end, const RowFilter& filter) {
    std::string sql = std::string("SELECT COUNT(*) cnt FROM ") + table + " WHERE ";
    if (!filter.condition.empty()) sql += filter.condition + " AND ";
    // Only the first ten characters of the column are compared, so a stored "2024-03-05 10:20"
    // counts on 2024-03-05; both bounds are inclusive.
    sql += std::string("substr(") + date_col + ",1,10) BETWEEN ? AND ?";
    SqlParams params = filter.params;
    params.push_back(start);
    params.push_back(end);
    json rows = TRY(qs(db, sql, params));
    int64_t count = 0;
    // When no row comes back, or cnt is not an integer, the count stays 0.
    if (!rows.empty() && rows[0]["cnt"].is_number_integer()) count = rows[0]["cnt"].get<int64_t>();
    return json{{"count", count}, {"start_date", start}, {"end_date", end}};
}

// The first key wins whenever it is present: if it holds anything that is not a valid day, even an
// empty text or null, the error names that key, although the second key may hold a good date. A
// body that is not an object reads as having neither key.
Result<std::string> required_date(const json& body, const char* first, const char* second) {
    if (auto d = p_date(body, first)) return *d;
    bool has_first = body.is_object() && body.contains(first);
    if (has_first) return fail(std::string(first) + " must be YYYY-MM-DD");
    if (auto d = p_date(body, second)) return *d;
    bool has_second = body.is_object() && body.contains(second);
    if (has_second) return fail(std::string(second) + " must be YYYY-MM-DD");
    return fail(std::string(first) + " required");
}

// Passes only when an active account_structure row has both this id and this type; otherwise the
// error names the type and the id.
Status ensure_account(Db& db, int64_t account_id, const char* account_type) {
    int64_t ok = TRY(db.one_i64(
        "SELECT EXISTS(SELECT 1 FROM account_structure WHERE id=? AND account_type=? AND is_active=1)",
        {account_id, std::string(account_type)}));
    if (ok) return {};
    return fail(std::string("invalid or inactive ") + account_type + " account_id: " +
                std::to_string(account_id));
}

// Reads the column names once, then steps through the whole result and builds one object per row
// keyed by those names. Two columns with the same name share one key, so the later value wins.
Result<json> qs(Db& db, std::string_view sql, const SqlParams& params) {
    Stmt st = TRY(db.prepare(sql));
    TRY_S(st.bind(params));
    const int n = st.column_count();
    std::vector<std::string> names;
    names.reserve(n);
    for (int c = 0; c < n; ++c) names.push_back(st.column_name(c));
    json out = json::array();
    while (TRY(st.step())) {
        json row = json::object();
        for (int c = 0; c < n; ++c) {
            json& cell = row[names[c]];
            // Each cell follows the storage class of its value, not the column's declared type:
            // non-finite floats become null, blobs become base64 text, and NULL reaches the
            // default branch and becomes null.
            switch (st.column_type(c)) {
                case SQLITE_INTEGER: cell = sqlite3_column_int64(st.raw(), c); break;
                case SQLITE_FLOAT: {
                    double d = sqlite3_column_double(st.raw(), c);
                    cell = std::isfinite(d) ? json(d) : json(nullptr);
                    break;
                }
                case SQLITE_TEXT: cell = *st.opt_text(c); break;
                case SQLITE_BLOB: {
                    const void* p = sqlite3_column_blob(st.raw(), c);
                    cell = base64_encode(p, size_t(sqlite3_column_bytes(st.raw(), c)));
                    break;
                }
                default: cell = nullptr;
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Runs sql with no bound parameters through Db::one_i64.
Result<int64_t> scalar_i64(Db& db, std::string_view sql) { return db.one_i64(sql); }

// Creates the folder with its parents; an existing folder is fine, and an
// entry in the way gives the system's text.
// Creates the folder and its missing parents. An entry in the way gives the
// system's own text for the step that failed ("File exists" when the folder
// itself is taken by a file, "Not a directory" when a parent is).
Status make_dirs(const std::filesystem::path& dir) {
    // An empty path needs no folder, so it succeeds at once.
    if (dir.empty()) return {};
    std::error_code ec;
    if (::mkdir(dir.c_str(), 0777) == 0) return {};
    int code = errno;
    // ENOENT means a parent is missing: the parents are built first and then this folder is tried
    // once more. The parent == dir test stops the recursion at a root, whose parent is itself.
    if (code == ENOENT) {
        std::filesystem::path parent = dir.parent_path();
        if (parent.empty() || parent == dir) return os_error(code);
        TRY_S(make_dirs(parent));
        if (::mkdir(dir.c_str(), 0777) == 0) return {};
        code = errno;
    }
    // Any other failure, such as EEXIST, still counts as success when a directory now stands at
    // the path; otherwise the errno of the last mkdir is reported.
    if (std::filesystem::is_directory(dir, ec)) return {};
    return os_error(code);
}

// Makes sure root/backups exists and returns that path.
Result<std::filesystem::path> backup_dir(const std::filesystem::path& root) {
    auto dir = root / "backups";
    TRY_S(make_dirs(dir));
    return dir;
}

}  // namespace selvane
