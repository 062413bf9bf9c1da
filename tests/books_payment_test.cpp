#include "support/books_support.h"

namespace selvane::testing {
namespace {

class Settlement : public BooksFixture {
protected:
    // The counter account of a record's journal entry.
    json counter_of(const char* table, int64_t id, int line) {
        return sql(std::string("SELECT a.account_code, a.account_name, a.account_type, a.gwan_code, a.hang_code, "
                               "a.mok_code, a.level, a.is_active, a.sort_order, a.parent_id FROM ") +
                       table +
                       " r JOIN journal_details d ON d.journal_id=r.journal_id AND d.line_order=? "
                       "JOIN account_structure a ON a.id=d.account_id WHERE r.id=?",
                   {int64_t(line), id})[0];
    }
};

// Typed methods are trimmed of ASCII and Unicode spaces and matched without regard to case against
// English codes and Korean words. Inner spaces are kept, so "카드 결제" and "현 금" match nothing.
// Anything unmatched, blank, absent or not a string becomes cash.
TEST_F(Settlement, TypedMethodsBecomeCodes) {
    struct Case {
        json typed;
        const char* code;
    } cases[] = {
        {nullptr, "cash"},
        {"", "cash"},
        {"   ", "cash"},
        {"CHECK", "check"},
        {" 기타\u3000", "other"},
        {"카드결제", "card"},
        {"카드", "card"},
        {" CARD ", "card"},
        {"카드 결제", "cash"},
        {"card payment", "cash"},
        {"자동이체", "transfer"},
        {"계좌이체", "bank_transfer"},
        {"Bank_Transfer", "bank_transfer"},
        {"현 금", "cash"},
        {"수표", "check"},
        {"wire", "cash"},
        {12, "cash"},
        {true, "cash"},
        {"\u00a0transfer\u2003", "transfer"},
    };
    for (const Case& c : cases) {
        json extra = json::object();
        // The null case leaves payment_method out of the request entirely.
        if (!c.typed.is_null()) extra["payment_method"] = c.typed;
        int64_t id = offering("2024-01-01", 1, extra);
        EXPECT_EQ(sql("SELECT payment_method FROM donations WHERE id=?", {id})[0]["payment_method"], c.code)
            << c.typed.dump();
    }
}

TEST_F(Settlement, CounterAccountsAreCreatedOnceAndShared) {
    int64_t e1 = expense("2024-01-01", 1, {{"payment_method", "card"}});
    // The first card expense creates a liability account with fixed codes, level 1 and no parent.
    // A card offering gets a separate receivable account under gwan 90.
    EXPECT_EQ(counter_of("expenses", e1, 2), (json{{"account_code", "AUTO_CARD_PAYABLE"},
                                                   {"account_name", "카드미지급금"},
                                                   {"account_type", "liability"},
                                                   {"gwan_code", "91"},
                                                   {"hang_code", "91"},
                                                   {"mok_code", "01"},
                                                   {"level", 1},
                                                   {"is_active", 1},
                                                   {"sort_order", 999},
                                                   {"parent_id", nullptr}}));
    expense("2024-01-02", 1, {{"payment_method", "카드"}});
    int64_t d1 = offering("2024-01-02", 1, {{"payment_method", "card"}});
    EXPECT_EQ(counter_of("donations", d1, 1)["account_code"], "AUTO_CARD_RECEIVABLE");
    EXPECT_EQ(counter_of("donations", d1, 1)["gwan_code"], "90");
    // Cash, check and other share one counter account, and transfer and bank_transfer share
    // another.
    for (const char* m : {"cash", "check", "other"})
        EXPECT_EQ(counter_of("donations", offering("2024-01-03", 1, {{"payment_method", m}}), 1)["account_code"],
                  "AUTO_CASH");
    int64_t t = offering("2024-01-04", 1, {{"payment_method", "transfer"}});
    int64_t b = expense("2024-01-04", 1, {{"payment_method", "bank_transfer"}});
    EXPECT_EQ(counter_of("donations", t, 1)["account_code"], "AUTO_BANK");
    EXPECT_EQ(counter_of("expenses", b, 2)["account_code"], "AUTO_BANK");
    // Exactly four automatic accounts exist, in creation order, so the second card expense reused
    // the payable account.
    EXPECT_EQ(sql("SELECT account_code FROM account_structure WHERE account_code LIKE 'AUTO%' ORDER BY id"),
              (json::array({{{"account_code", "AUTO_CARD_PAYABLE"}},
                            {{"account_code", "AUTO_CARD_RECEIVABLE"}},
                            {{"account_code", "AUTO_CASH"}},
                            {{"account_code", "AUTO_BANK"}}})));
    expect_in_step();
}

// An existing asset account named 보통예금 is used for transfers, and no AUTO_BANK is created. Once a
// row with the code AUTO_BANK exists, added later and under another name, it is chosen instead.
TEST_F(Settlement, AnAccountWithTheNameAndTypeIsUsedButTheExactCodeWins) {
    int64_t bank = account("100201", "보통예금", "asset");
    int64_t t = offering("2024-01-01", 1, {{"payment_method", "계좌이체"}});
    EXPECT_EQ(counter_of("donations", t, 1)["account_code"], "100201");
    EXPECT_EQ(count("account_structure WHERE account_code='AUTO_BANK'"), 0);
    // With both present, the row bearing the code is chosen whatever the storage order.
    ASSERT_TRUE(db().run("INSERT INTO account_structure (account_code, account_name, account_type, gwan_code, "
                         "level) VALUES ('AUTO_BANK', '예금', 'asset', '90', 1)")
                    .ok());
    int64_t u = offering("2024-01-02", 1, {{"payment_method", "transfer"}});
    EXPECT_EQ(counter_of("donations", u, 1)["account_code"], "AUTO_BANK");
    (void)bank;
}

}  // namespace
}  // namespace selvane::testing
