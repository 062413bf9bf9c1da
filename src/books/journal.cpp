/*
 * Writes double-entry journal entries. The lines must balance and each account must exist and be
 * active; then the entry header gets a per-day number and its lines follow, ordered from 1.
 * make_journal creates an entry, and replace_journal rewrites an existing entry's header and
 * replaces all its lines. Neither opens a transaction, so a caller that needs the header and lines
 * kept together opens one, as the manual-entry route does. The balance is checked before any
 * query, and every check runs before the first write.
 */
#include "books/journal.h"

#include <algorithm>
#include <limits>

#include "api/fields.h"
#include "store/dates.h"
#include "store/errors.h"
#include "store/money.h"

namespace selvane {

namespace {

struct Line {
    int64_t account_id;
    double debit;
    double credit;
    std::string description;
};

// A missing amount counts as zero, so a line may carry only its debit or only its credit.
double debit_of(const json& l) { return f(l, "debit_amount").value_or(0); }
double credit_of(const json& l) { return f(l, "credit_amount").value_or(0); }

Status check_balance(const LineSums& sums) {
    if (sums.balanced()) return {};
    return fail("debit(" + shortest_decimal(sums.debit) + ") and credit(" + shortest_decimal(sums.credit) +
                ") do not match.");
}

// Every line's account must exist and be active; the first bad line decides.
Result<std::vector<Line>> read_lines(Db& db, const std::vector<const json*>& lines) {
    std::vector<Line> out;
    out.reserve(lines.size());
    for (const json* l : lines) {
        auto account = i(*l, "account_id");
        if (!account) return fail("account_id required");
        int64_t active =
            TRY(db.one_i64("SELECT EXISTS(SELECT 1 FROM account_structure WHERE id=? AND is_active=1)", {*account}));
        if (!active) return fail("invalid or inactive account_id: " + std::to_string(*account));
        out.push_back({*account, debit_of(*l), credit_of(*l), s(*l, "description").value_or("")});
    }
    return out;
}

// Returns the larger of the two sums as the entry total. For balanced lines of 100 debit and 100
// credit, that is 100.
Result<double> checked_total(const std::vector<const json*>& lines) {
    LineSums sums;
    for (const json* l : lines) sums.add(debit_of(*l), credit_of(*l));
    TRY_S(check_balance(sums));
    return std::max(sums.debit, sums.credit);
}

// line_order follows the given order, starting at 1; the details route sorts lines by it.
Status insert_lines(Db& db, int64_t journal_id, const std::vector<Line>& lines) {
    int64_t order = 1;
    for (const Line& l : lines)
        TRY(db.insert_one("journal_details",
                          "INSERT INTO journal_details (journal_id, account_id, debit_amount, credit_amount, "
                          "description, line_order) VALUES (?, ?, ?, ?, ?, ?)",
                          {journal_id, l.account_id, l.debit, l.credit, l.description, order++}));
    return {};
}

// The calendar day of a date text as eight digits; today when it does not read.
std::string eight_digits(const std::string& date) {
    // Only a YYYY-MM-DD day that normalize_date returns unchanged is kept; any other text,
    // including an impossible day, falls back to today.
    std::string day = day_of(date);
    std::string d;
    if (day.size() == 10 && day[4] == '-' && day[7] == '-') {
        if (auto n = normalize_date(day); n && *n == day) d = day;
    }
    if (d.empty()) d = today_s();
    return d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2);
}

// Pads to at least four digits: 7 gives "0007", while 12345 stays "12345".
std::string padded(int64_t serial) {
    std::string n = std::to_string(serial);
    if (n.size() < 4) n.insert(0, 4 - n.size(), '0');
    return n;
}

}  // namespace

Result<std::string> entry_no(Db& db, const std::string& date) {
    const std::string digits = eight_digits(date);
    // Every number beginning with the eight digits lies in [digits, digits+1):
    // a range on the unique index, read from its top.
    std::string upper = digits;
    // Raising the last byte bounds the range; a final '9' becomes ':', the next byte in ASCII.
    upper.back() = char(upper.back() + 1);
    auto last =
        TRY(db.opt_text("SELECT entry_number FROM journal_entries WHERE entry_number >= ? AND entry_number < ? "
                        "ORDER BY entry_number DESC LIMIT 1",
                        {digits, upper}));
    int64_t serial = 1;
    // If the day's last number ends in "-0041", the tail parses to 41 and the result ends in
    // "-0042". With no entry that day, or a tail that does not parse, the serial is 1.
    if (last) {
        size_t dash = last->rfind('-');
        std::string tail = dash == std::string::npos ? *last : last->substr(dash + 1);
        if (auto n = parse_i64(tail); n.ok()) {
            // At the top of the range the number stays, and its insert fails as a duplicate.
            serial = n.value() == std::numeric_limits<int64_t>::max() ? n.value() : n.value() + 1;
        }
    }
    return digits + "-" + padded(serial);
}

Result<int64_t> make_journal(Db& db, const std::string& date, const std::string& description, const json& lines,
                             const std::string& entry_type, const std::string& reference_type) {
    std::vector<const json*> given;
    // A non-array lines value yields no lines at all.
    if (lines.is_array())
        for (const json& l : lines) given.push_back(&l);
    double total = TRY(checked_total(given));
    std::vector<Line> checked = TRY(read_lines(db, given));
    std::string number = TRY(entry_no(db, date));
    // The header goes in first because the lines need its id.
    int64_t id = TRY(db.insert_one("journal_entries",
                                   "INSERT INTO journal_entries (entry_date, entry_number, description, total_amount, "
                                   "entry_type, reference_type, is_approved) VALUES (?, ?, ?, ?, ?, ?, 0)",
                                   {date, number, description, total, entry_type, reference_type}));
    TRY_S(insert_lines(db, id, checked));
    return id;
}

Status replace_journal(Db& db, int64_t id, const std::string& date, const std::string& description, const json& first,
                       const json& second, const std::string& entry_type, const std::string& reference_type,
                       int64_t reference_id) {
    // Exactly two lines, checked the same way as a new entry's.
    std::vector<const json*> given{&first, &second};
    double total = TRY(checked_total(given));
    std::vector<Line> checked = TRY(read_lines(db, given));
    // A missing entry fails here, after the account checks but before any write.
    auto stored = TRY(db.opt_text("SELECT entry_date FROM journal_entries WHERE id=?", {id}));
    if (!stored) return fail("Journal not found");
    // Days are compared through day_of, so a change of time within the same day keeps the number.
    if (day_of(*stored) != day_of(date)) {
        std::string number = TRY(entry_no(db, date));
        TRY_S(db.change_rows("journal_entries", "id", id,
                             "UPDATE journal_entries SET entry_date=?, entry_number=?, description=?, "
                             "total_amount=?, entry_type=?, reference_type=?, reference_id=?, is_approved=1 WHERE id=?",
                             {date, number, description, total, entry_type, reference_type, reference_id, id}));
    } else {
        TRY_S(db.change_rows("journal_entries", "id", id,
                             "UPDATE journal_entries SET entry_date=?, description=?, total_amount=?, entry_type=?, "
                             "reference_type=?, reference_id=?, is_approved=1 WHERE id=?",
                             {date, description, total, entry_type, reference_type, reference_id, id}));
    }
    // All old lines are deleted and the checked ones reinserted, so line ids change on every
    // rewrite.
    TRY(db.run("DELETE FROM journal_details WHERE journal_id=?", {id}));
    return insert_lines(db, id, checked);
}

}  // namespace selvane
