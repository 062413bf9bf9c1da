/*
 * Maps a free-text payment method to one of six codes, and finds or creates the counter account
 * that settles a payment. pay trims and lower-cases the text, then matches it exactly against the
 * alias table; anything unmatched or absent gives "cash". settlement chooses the counter account
 * from the method and whether the kind is "expense". It looks that account up by code, then by
 * name and type, and inserts it when neither lookup finds it.
 */
#include "books/payment.h"

#include "store/utf8.h"

namespace selvane {

namespace {

// ASCII lower-casing plus the one non-ASCII letter whose lower case is ASCII
// (KELVIN SIGN to "k"); other letters cannot match any accepted input.
std::string lower(const std::string& t) {
    // Works byte by byte. Bytes of other UTF-8 characters are copied unchanged; for the three-byte
    // sign, p += 2 plus the loop step skips all three bytes.
    std::string out;
    out.reserve(t.size());
    for (size_t p = 0; p < t.size(); ++p) {
        char c = t[p];
        if (c >= 'A' && c <= 'Z') {
            out += char(c - 'A' + 'a');
        } else if (t.compare(p, 3, "\xE2\x84\xAA") == 0) {
            out += 'k';
            p += 2;
        } else {
            out += c;
        }
    }
    return out;
}

struct Alias {
    const char* text;
    const char* code;
};

// Matched whole after trimming and lower-casing, so " CASH " maps to "cash".
const Alias kAliases[] = {
    {"cash", "cash"},
    {"현금", "cash"},
    {"card", "card"},
    {"카드", "card"},
    {"카드결제", "card"},
    {"check", "check"},
    {"수표", "check"},
    {"other", "other"},
    {"기타", "other"},
    {"transfer", "transfer"},
    {"자동이체", "transfer"},
    {"bank_transfer", "bank_transfer"},
    {"계좌이체", "bank_transfer"},
};

struct CounterAccount {
    const char* code;
    const char* name;
    const char* type;
};

const CounterAccount kCash{"AUTO_CASH", "현금", "asset"};
const CounterAccount kBank{"AUTO_BANK", "보통예금", "asset"};
const CounterAccount kCardReceivable{"AUTO_CARD_RECEIVABLE", "카드미수금", "asset"};
const CounterAccount kCardPayable{"AUTO_CARD_PAYABLE", "카드미지급금", "liability"};

const CounterAccount& counter_for(const std::string& method, const std::string& kind) {
    // Transfers settle through the bank account. A card settles through a payable liability for an
    // expense and a receivable asset otherwise. Cash, check and other all settle through cash.
    if (method == "transfer" || method == "bank_transfer") return kBank;
    if (method == "card") return kind == "expense" ? kCardPayable : kCardReceivable;
    return kCash;
}

}  // namespace

std::string pay(const std::optional<std::string>& method) {
    if (!method) return "cash";
    std::string t = lower(trim_unicode(*method));
    for (const Alias& a : kAliases)
        if (t == a.text) return a.code;
    return "cash";
}

Result<int64_t> settlement(Db& db, const std::string& method, const std::string& kind) {
    const CounterAccount& acc = counter_for(method, kind);
    // The exact code first, so the choice does not depend on storage order.
    auto found = TRY(db.opt_i64("SELECT id FROM account_structure WHERE account_code=?", {std::string(acc.code)}));
    if (!found)
        found = TRY(
            db.opt_i64("SELECT id FROM account_structure WHERE account_name=? AND account_type=? ORDER BY id LIMIT 1",
                       {std::string(acc.name), std::string(acc.type)}));
    if (found) return *found;
    // An inserted account gets "91" as both its gwan and hang code when it is a liability and "90"
    // otherwise, with mok "01", level 1, active, and sort order 999.
    const std::string group = std::string(acc.type) == "liability" ? "91" : "90";
    return db.insert_one("account_structure",
                         "INSERT INTO account_structure (account_code, account_name, account_type, gwan_code, "
                         "hang_code, mok_code, level, is_active, sort_order) VALUES (?, ?, ?, ?, ?, '01', 1, 1, 999)",
                         {std::string(acc.code), std::string(acc.name), std::string(acc.type), group, group});
}

}  // namespace selvane
