/*
 * Serves the tax-receipt routes. tax_receipt_next reports the number a member's receipt for a year
 * has or would get. tax_receipt_summary totals the member's deductible offerings of the year.
 * tax_receipt_save updates the member's lowest-id receipt that is not void when one exists, and
 * otherwise inserts a new one. A receipt found in this way is first given its year's prefix
 * through ensure_tax_receipt_year_number. A typed number is normalised and then checked against
 * every other receipt. next and save do their reads and writes inside one transaction.
 */
#include "reports/receipts.h"

#include <optional>
#include <string>

#include "api/fields.h"
#include "reports/amounts.h"
#include "reports/receipt_numbers.h"
#include "store/dates.h"
#include "store/errors.h"
#include "store/queries.h"
#include "store/tables.h"

namespace selvane {

namespace {

struct LiveReceipt {
    int64_t id;
    std::string number;
};

// The member's receipt of the year: the lowest id among rows not void.
Result<std::optional<LiveReceipt>> live_receipt(Db& db, int64_t member_id, int64_t year) {
    // A NULL status counts as issued, so only rows marked 'void' are passed over.
    json rows = TRY(qs(db,
                       "SELECT id, receipt_number FROM donation_receipts WHERE tax_year=? AND member_id=? "
                       "AND COALESCE(status,'issued')<>'void' ORDER BY id LIMIT 1",
                       {year, member_id}));
    if (rows.empty()) return std::optional<LiveReceipt>();
    // A missing id or number is read as 0 or "".
    return std::optional<LiveReceipt>(
        LiveReceipt{i(rows[0], "id").value_or(0), s(rows[0], "receipt_number").value_or("")});
}

// True when a receipt other than `except` already holds the number.
Result<bool> number_taken(Db& db, const std::string& number, std::optional<int64_t> except) {
    // IS NOT treats NULL as a value, so with no `except` every receipt holding the number counts,
    // void ones included.
    const int64_t taken =
        TRY(db.one_i64("SELECT EXISTS(SELECT 1 FROM donation_receipts WHERE receipt_number=? AND id IS NOT ?)",
                       {number, sql_opt(except)}));
    return taken != 0;
}

Error taken_error(const std::string& number) { return fail("이미 사용 중인 일련번호입니다: " + number); }

// The receipt amount: total_amount, else amount.
Result<double> receipt_amount(const json& body) {
    // total_amount wins when present; an error from finite_amount is passed up; with neither field
    // the save is refused.
    if (auto total = TRY(finite_amount(body, "total_amount"))) return *total;
    if (auto amount = TRY(finite_amount(body, "amount"))) return *amount;
    return fail("total_amount required");
}

// next_serial is null for a reused number; next_number and receipt_number always carry the same
// text.
json next_reply(int64_t year, const std::string& number, std::optional<int64_t> serial, bool reused) {
    json out = json::object();
    out["year"] = year;
    out["next_serial"] = serial ? json(*serial) : json(nullptr);
    out["next_number"] = number;
    out["receipt_number"] = number;
    out["reused"] = reused;
    return out;
}

json save_reply(int64_t id, const std::string& number, bool reused) {
    json out = json::object();
    out["id"] = id;
    out["receipt_number"] = number;
    out["reused"] = reused;
    out["message"] = reused ? "Tax receipt reused" : "Tax receipt created";
    return out;
}

}  // namespace

namespace {

// When the member already has a live receipt, its number is reported with reused true, after being
// moved to the year's prefix if needed, which writes. Otherwise the next free number is only
// computed: nothing is stored, so a later save recomputes it.
Result<json> next_in_transaction(Db& db, const json& params) {
    const int64_t year = i(params, "year").value_or(today().year);
    if (auto member_id = i(params, "member_id")) {
        if (auto own = TRY(live_receipt(db, *member_id, year))) {
            std::string number = TRY(ensure_tax_receipt_year_number(db, own->id, year, own->number));
            return next_reply(year, number, std::nullopt, true);
        }
    }
    const std::string number = TRY(next_tax_receipt_number(db, year));
    // The serial is the text after the last hyphen, e.g. "2024-0042" gives 42, and 1 if that does
    // not parse.
    const auto serial = parse_i64(std::string_view(number).substr(number.rfind('-') + 1));
    return next_reply(year, number, serial.ok() ? serial.value() : 1, false);
}

}  // namespace

Result<json> tax_receipt_next(Db& db, const json& params) {
    // The look-ups and the repair of the member's number see one state of
    // the books; the repair may write, so the transaction is a writing one.
    Transaction tx = TRY(Transaction::begin(db));
    json reply = TRY(next_in_transaction(db, params));
    TRY_S(tx.commit());
    return reply;
}

Result<json> tax_receipt_summary(Db& db, const json& params) {
    const int64_t year = i(params, "year").value_or(today().year);
    const auto member_id = i(params, "member_id");
    if (!member_id) return fail("member_id required");
    const std::string y = std::to_string(year);
    // A NULL is_tax_deductible counts as deductible, and the range is the whole calendar year.
    json rows = TRY(qs(db,
                       "SELECT COUNT(*) cnt, COALESCE(SUM(amount),0) total FROM donations WHERE member_id=? "
                       "AND COALESCE(is_tax_deductible,1)=1 AND " +
                           day_expr(kDonations) + " BETWEEN ? AND ?",
                       {*member_id, y + "-01-01", y + "-12-31"}));
    // With no row, the count and the total fall back to 0.
    const json row = rows.empty() ? json::object() : rows[0];
    json out = json::object();
    out["member_id"] = *member_id;
    out["year"] = year;
    out["donation_count"] = i(row, "cnt").value_or(0);
    out["total_amount"] = f(row, "total").value_or(0.0);
    return out;
}

Result<json> tax_receipt_save(Db& db, const json& body) {
    const int64_t year = i(body, "tax_year").value_or(today().year);
    const auto member_id = i(body, "member_id");
    if (!member_id) return fail("member_id required");
    const double amount = TRY(receipt_amount(body));
    const std::string issue_date = s(body, "issue_date").value_or(today_s());
    const std::optional<std::string> memo = s(body, "memo");
    const std::optional<std::string> typed_text = s(body, "receipt_number");

    // The look-up, the taken check and the write share this transaction, so the number checked or
    // computed is the one written.
    Transaction tx = TRY(Transaction::begin(db));
    std::optional<std::string> typed;
    if (typed_text) typed = TRY(normalize_typed_receipt_number(*typed_text, year));

    if (auto own = TRY(live_receipt(db, *member_id, year))) {
        // The year repair runs before any typed number is considered, so an out-of-year number is
        // rewritten even when a typed one then replaces it.
        std::string number = TRY(ensure_tax_receipt_year_number(db, own->id, year, own->number));
        if (typed) {
            // The receipt's own id is excluded, so saving it again with its current number is not
            // a clash.
            if (TRY(number_taken(db, *typed, own->id))) return taken_error(*typed);
            number = *typed;
        }
        // Amount, issue date and number are replaced, status is set back to issued, and COALESCE
        // keeps the old memo when none is sent.
        TRY_S(db.change_rows("donation_receipts", "id", own->id,
                             "UPDATE donation_receipts SET receipt_number=?,total_amount=?,issue_date=?,"
                             "memo=COALESCE(?,memo),status='issued' WHERE id=?",
                             {number, amount, issue_date, sql_opt(memo), own->id}));
        TRY_S(tx.commit());
        return save_reply(own->id, number, true);
    }

    std::string number;
    if (typed) {
        if (TRY(number_taken(db, *typed, std::nullopt))) return taken_error(*typed);
        number = *typed;
    } else {
        // Without a typed number, the year's next free serial is used.
        number = TRY(next_tax_receipt_number(db, year));
    }
    const int64_t id = TRY(db.insert_one(
        "donation_receipts",
        "INSERT INTO donation_receipts(receipt_number,tax_year,member_id,total_amount,issue_date,status,memo) "
        "VALUES(?,?,?,?,?,'issued',?)",
        {number, year, *member_id, amount, issue_date, sql_opt(memo)}));
    TRY_S(tx.commit());
    return save_reply(id, number, false);
}

void bind_receipt_routes(RouteBinder& r) {
    r.on("GET /api/tax-receipts/next-serial",
         [](Ctx& c) -> Result<Reply> { return tax_receipt_next(c.db(), c.params); });
    r.on("GET /api/tax-receipts/summary",
         [](Ctx& c) -> Result<Reply> { return tax_receipt_summary(c.db(), c.params); });
    r.on("POST /api/tax-receipts", [](Ctx& c) -> Result<Reply> { return tax_receipt_save(c.db(), c.body); });
}

}  // namespace selvane
