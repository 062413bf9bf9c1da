/*
 * Serves the chart-of-accounts routes and proposes account codes. A code is three two-character
 * parts: the first is numbered at level 1, the second at level 2 and the third at level 3.
 * next_account_code finds the highest number in the part its level owns and steps past any code
 * already held. create_account asks for that proposal inside the same transaction as its insert,
 * then splits the stored code into its parts by character. Deletion is refused while an account
 * has children, and an account that donations or expenses use is deactivated instead of deleted.
 */
#include "master/accounts.h"

#include <cstdio>
#include <functional>

#include "api/fields.h"
#include "api/route.h"
#include "store/queries.h"

namespace selvane {

namespace {

// Codes are cut by character (UTF-8), so a code holding non-ASCII text is
// never split inside a character.
size_t char_offset(const std::string& t, size_t chars) {
    // Each step passes one lead byte and the continuation bytes (10xxxxxx) after it. Asking for
    // more characters than the text holds stops at its end. For a three-byte character followed by
    // "12", one character gives offset 3.
    size_t pos = 0;
    while (pos < t.size() && chars > 0) {
        ++pos;
        while (pos < t.size() && (static_cast<unsigned char>(t[pos]) & 0xC0) == 0x80) ++pos;
        --chars;
    }
    return pos;
}

// Counts every byte that is not a continuation byte, so "0102" gives 4 and two Hangul syllables
// give 2.
size_t char_count(const std::string& t) {
    size_t n = 0;
    for (unsigned char c : t)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The end is found within the text after b, so count is measured from the first character taken.
// "010203" with first 2 and count 2 gives "02"; a slice running past the end comes out shorter.
std::string char_slice(const std::string& t, size_t first, size_t count) {
    size_t b = char_offset(t, first);
    size_t e = b + char_offset(t.substr(b), count);
    return t.substr(b, e - b);
}

// Pads to at least two digits: 7 gives "07", while 100 or more keeps every digit.
std::string two_digits(int64_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(n));
    return buf;
}

// One past the highest number in a two-character slice of the codes that match.
Result<int64_t> next_number(Db& db, const char* slice_start, const char* where, const SqlParams& params) {
    // slice_start is SQLite's one-based character position: "1", "3" and "5" pick the level-1,
    // level-2 and level-3 parts. For codes 010000 and 030000 with "1", the maximum is 3 and the
    // result 4. The where text is spliced in, and its values are bound from params.
    std::string sql = std::string("SELECT MAX(CAST(substr(account_code,") + slice_start +
                      ",2) AS INTEGER)) FROM account_structure WHERE " + where;
    auto top = TRY(db.opt_i64(sql, params));
    // MAX over no matching rows is NULL, so the first number in an empty slot is 1.
    return top ? *top + 1 : 1;
}

Result<Reply> list_accounts(Ctx& c) {
    const char* cols =
        "SELECT id, account_code, account_name, account_type, description, level, parent_id, sort_order "
        "FROM account_structure WHERE is_active=1";
    // With an account_type parameter, only that type is listed, ordered by sort order and then
    // code; without it, types are grouped first. Inactive accounts never appear.
    if (auto type = p_s(c.params, "account_type"))
        return qs(c.db(), std::string(cols) + " AND account_type=? ORDER BY sort_order, account_code", {*type});
    return qs(c.db(), std::string(cols) + " ORDER BY account_type, sort_order, account_code");
}

Result<Reply> next_code(Ctx& c) {
    // account_type is accepted but not needed: 관 codes of both types share one space.
    int64_t level = i(c.params, "level").value_or(1);
    std::string code = TRY(next_account_code(c.db(), level, i(c.params, "parent_id")));
    return json{{"next_code", code}};
}

Result<Reply> create_account(Ctx& c) {
    const json& b = c.body;
    std::string type = s(b, "account_type").value_or("income");
    int64_t level = i(b, "level").value_or(3);
    std::optional<int64_t> parent_id = i(b, "parent_id");
    // The transaction is begun before the numbering, so the proposal and the insert run in one
    // transaction; an early return leaves it uncommitted.
    Transaction tx = TRY(Transaction::begin(c.db()));
    // The numbering also validates level and parent, even when a code is given.
    std::string generated = TRY(next_account_code(c.db(), level, parent_id));
    // A code in the body wins over the proposal, but the proposal must still succeed first.
    std::string code = p_s(b, "account_code").value_or(generated);

    SqlValue hang = sql_null(), mok = sql_null();
    size_t len = char_count(code);
    // The parts are cut by character: "010203" gives gwan 01, hang 02 and mok 03, and "0102"
    // leaves mok NULL. A generated level-1 code such as "010000" stores hang and mok as "00", not
    // NULL.
    if (len >= 4) hang = char_slice(code, 2, 2);
    if (len >= 6) mok = char_slice(code, 4, 2);
    int64_t id = TRY(c.db().insert_one(
        "account_structure",
        "INSERT INTO account_structure (account_code, account_name, account_type, gwan_code, hang_code, "
        "mok_code, level, parent_id, sort_order, description) VALUES (?,?,?,?,?,?,?,?,?,?)",
        {code, s(b, "account_name").value_or(""), type, char_slice(code, 0, 2), hang, mok, level, sql_opt(parent_id),
         i(b, "sort_order").value_or(0), sql_opt(s(b, "description"))}));
    TRY_S(tx.commit());
    return json{{"id", id}, {"account_code", code}, {"message", "Account created"}};
}

Result<Reply> update_account(Ctx& c) {
    const json& b = c.body;
    // Code and name are always replaced, by the empty text when absent. Sort order and description
    // keep their stored value when absent or null. The gwan, hang and mok columns are left as they
    // were.
    TRY_S(c.db().change_rows(
        "account_structure", "id", *c.id,
        "UPDATE account_structure SET account_code=?, account_name=?, sort_order=COALESCE(?, sort_order), "
        "description=COALESCE(?, description) WHERE id=?",
        {s(b, "account_code").value_or(""), s(b, "account_name").value_or(""), sql_opt(i(b, "sort_order")),
         sql_opt(s(b, "description")), *c.id}));
    return json{{"message", "Account updated"}};
}

Result<Reply> delete_account(Ctx& c) {
    int64_t id = *c.id;
    // Both checks and the change run in one transaction; a refusal returns before the commit.
    Transaction tx = TRY(Transaction::begin(c.db()));
    // Children are counted whether active or not, so an account whose only children are
    // deactivated still cannot be removed.
    int64_t children = TRY(c.db().one_i64("SELECT COUNT(*) FROM account_structure WHERE parent_id=?", {id}));
    if (children > 0) return fail("하위 항목이 " + std::to_string(children) + "개 존재하여 삭제할 수 없습니다");
    // ?1 binds the one id to both subqueries.
    int64_t used =
        TRY(c.db().one_i64("SELECT (SELECT COUNT(*) FROM donations WHERE account_id=?1) + "
                           "(SELECT COUNT(*) FROM expenses WHERE account_id=?1)",
                           {id}));
    // An account that records use is deactivated, so those records still have a row to point at,
    // and it drops out of the account list.
    if (used > 0) {
        TRY_S(c.db().change_rows("account_structure", "id", id, "UPDATE account_structure SET is_active=0 WHERE id=?",
                                 {id}));
        TRY_S(tx.commit());
        return json{{"status", "deactivated"}};
    }
    TRY_S(c.db().change_rows("account_structure", "id", id, "DELETE FROM account_structure WHERE id=?", {id}));
    TRY_S(tx.commit());
    return json{{"status", "deleted"}};
}

}  // namespace

Result<std::string> next_account_code(Db& db, int64_t level, std::optional<int64_t> parent_id) {
    std::function<std::string(int64_t)> code_of;
    int64_t n = 0;
    // Level 1 ignores parent_id and counts every level-1 account, whatever its type.
    if (level == 1) {
        // 관 codes of every type share one code space, so the 관 of both types count.
        n = TRY(next_number(db, "1", "level=1", {}));
        code_of = [](int64_t k) { return two_digits(k) + "0000"; };
    } else {
        // Any level other than 1, 2 or 3 fails before the database is read.
        if (level != 2 && level != 3) return fail("invalid account level");
        if (!parent_id) return fail("parent_id is required");
        std::string parent_code =
            TRY(db.one_text("SELECT account_code FROM account_structure WHERE id=?", {*parent_id}));
        if (level == 2) {
            // A level-2 code keeps the parent's first two characters: parent 030000 with children
            // 030100 and 030400 gives 030500.
            n = TRY(next_number(db, "3", "parent_id=? AND level=2", {*parent_id}));
            std::string head = char_slice(parent_code, 0, 2);
            code_of = [head](int64_t k) { return head + two_digits(k) + "00"; };
        } else {
            // A level-3 code keeps the parent's first four characters: parent 030500 with no
            // children gives 030501.
            n = TRY(next_number(db, "5", "parent_id=? AND level=3", {*parent_id}));
            std::string head = char_slice(parent_code, 0, 4);
            code_of = [head](int64_t k) { return head + two_digits(k); };
        }
    }
    // A code held by any other account (another parent's child, an imported code) is passed over.
    for (;; ++n) {
        std::string code = code_of(n);
        // Inactive accounts count as holding their code.
        int64_t taken = TRY(db.one_i64("SELECT COUNT(*) FROM account_structure WHERE account_code=?", {code}));
        if (taken == 0) return code;
    }
}

// Each key must be an entry of the router's table, or the router's on() stops start-up.
void bind_account_routes(RouteBinder& r) {
    r.on("GET /api/accounts", list_accounts);
    r.on("GET /api/accounts/next-code", next_code);
    r.on("POST /api/accounts", create_account);
    r.on("PUT /api/accounts/{id}", update_account);
    r.on("DELETE /api/accounts/{id}", delete_account);
}

}  // namespace selvane
