/*
 * Checks that cash_book keeps a running balance in day-then-id order as offerings and expenses are
 * added, back-dated, moved and deleted. It also checks the recalc, list, count and summary routes
 * against that balance. Records are written through the fixture helpers, and results are read from
 * the HTTP routes or straight from SQL. Direct reads of cash_book come after settle(), and
 * expect_in_step() follows each change that should leave the books consistent.
 */
#include "support/books_support.h"

namespace selvane::testing {
namespace {

class CashBook : public BooksFixture {
protected:
    // Returns each balance in book order, so rows on one day keep the order they were written.
    // Only the YYYY-MM-DD part of transaction_date is compared, so a time suffix cannot reorder a
    // day.
    std::vector<double> balances() {
        settle();
        std::vector<double> out;
        for (const json& r : sql("SELECT balance FROM cash_book ORDER BY substr(transaction_date,1,10), id"))
            out.push_back(r["balance"]);
        return out;
    }
};

TEST_F(CashBook, OfferingThenExpenseOnOneDay) {
    offering("2024-03-01", 50000);
    expense("2024-03-01", 20000);
    // 50000 after the offering, then 50000-20000=30000 after the expense on the same day.
    EXPECT_EQ(balances(), (std::vector<double>{50000, 30000}));
}

TEST_F(CashBook, BooksStayInStepOutOfOrderUpdatesAndDeletes) {
    int64_t a = offering("2024-03-10", 100000);
    expense("2024-03-20", 30000);
    offering("2024-03-05", 5000);              // back-dated: later balances move
    int64_t e2 = expense("2024-03-10", 1000);  // same day as a, goes after it
    // Book order is 03-05, 03-10 (a), 03-10 (e2), 03-20, giving 5000, 5000+100000=105000,
    // 105000-1000=104000, 104000-30000=74000.
    EXPECT_EQ(balances(), (std::vector<double>{5000, 105000, 104000, 74000}));
    expect_in_step();

    // Move the first offering to an earlier day with a new amount.
    ok("PUT", "/api/donations/" + std::to_string(a), nullptr,
       {{"donation_date", "2024-02-01"}, {"account_id", income_}, {"amount", 200000}, {"donor_name", "김"}});
    // With a at 02-01 for 200000: 200000, +5000=205000, -1000=204000, -30000=174000.
    EXPECT_EQ(balances(), (std::vector<double>{200000, 205000, 204000, 174000}));
    expect_in_step();

    // Move an expense later; the old and new days are both recomputed.
    ok("PUT", "/api/expenses/" + std::to_string(e2), nullptr,
       {{"expense_date", "2024-04-01"}, {"account_id", expense_}, {"amount", 2000}});
    // e2 now sits last at 04-01 for 2000: 200000, 205000, 205000-30000=175000, 175000-2000=173000.
    EXPECT_EQ(balances(), (std::vector<double>{200000, 205000, 175000, 173000}));
    expect_in_step();

    ok("DELETE", "/api/donations/" + std::to_string(a));
    // Without a, the balance goes negative and stays so: 5000, -25000, -27000. Three entries
    // remain, each with two detail lines.
    EXPECT_EQ(balances(), (std::vector<double>{5000, -25000, -27000}));
    expect_in_step();
    EXPECT_EQ(count("journal_entries"), 3);
    EXPECT_EQ(count("journal_details"), 6);
}

TEST_F(CashBook, UpdatedRowSortsLastWithinItsDay) {
    int64_t a = offering("2024-05-01", 10);
    offering("2024-05-01", 20);
    ok("PUT", "/api/donations/" + std::to_string(a), nullptr,
       {{"donation_date", "2024-05-01"}, {"account_id", income_}, {"amount", 15}});
    settle();
    json rows = sql("SELECT reference_id, balance FROM cash_book ORDER BY substr(transaction_date,1,10), id");
    ASSERT_EQ(rows.size(), 2u);
    // The updated offering now follows the one added after it on the same day, so its rewritten
    // row carries 20+15=35.
    EXPECT_EQ(rows[1]["reference_id"], a);
    EXPECT_EQ(rows[1]["balance"], 35.0);
}

TEST_F(CashBook, RecalcRouteRebuildsWrongBalancesAndRecalcFromDayKeepsEarlierOnes) {
    offering("2024-01-01", 100);
    offering("2024-02-01", 100);
    offering("2024-03-01", 100);
    // Corrupts only the January row, so the partial and the full recomputation give different
    // results.
    ASSERT_TRUE(db().run("UPDATE cash_book SET balance=999 WHERE transaction_date='2024-01-01'").ok());
    // A back-dated add from February on takes the stored January balance as right.
    offering("2024-02-01", 1);
    // 999+100=1099, +1=1100, +100=1200.
    EXPECT_EQ(balances(), (std::vector<double>{999, 1099, 1100, 1200}));
    json r = ok("POST", "/api/maintenance/recalc-cash");
    EXPECT_EQ(r, (json{{"success", true}, {"message", "cash_book recalculated"}}));
    // The full rebuild starts from zero: 100, 200, 201, 301.
    EXPECT_EQ(balances(), (std::vector<double>{100, 200, 201, 301}));
}

TEST_F(CashBook, ListPagesOldestFirstAndSummaryUsesTheEndDay) {
    for (int d = 1; d <= 9; ++d) offering("2024-06-0" + std::to_string(d), d * 10);
    expense("2024-06-05", 5);
    json range = {{"start_date", "2024-06-02"}, {"end_date", "2024-06-08"}};
    json all = ok("GET", "/api/cashbook", range);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0]["transaction_date"], "2024-06-02");
    // Index 4 is the 06-05 expense, which was written after the 06-05 offering.
    EXPECT_EQ(all[4]["transaction_type"], "expense");
    for (const char* key : {"id", "transaction_date", "transaction_type", "description", "income_amount",
                            "expense_amount", "balance", "reference_type", "memo"})
        EXPECT_TRUE(all[0].contains(key)) << key;
    EXPECT_FALSE(all[0].contains("journal_id"));

    json paged = range;
    paged["limit"] = 3;
    paged["offset"] = 2;
    json page = ok("GET", "/api/cashbook", paged);
    ASSERT_EQ(page.size(), 3u);
    // A limit of 3 with an offset of 2 starts at the third row of the unpaged list.
    EXPECT_EQ(page[0]["id"], all[2]["id"]);
    paged.erase("limit");  // offset alone is ignored
    EXPECT_EQ(ok("GET", "/api/cashbook", paged).size(), 8u);

    EXPECT_EQ(ok("GET", "/api/cashbook/count", range)["count"], 8);
    json sum = ok("GET", "/api/cashbook/summary", {{"start_date", "2024-06-08"}, {"end_date", "2024-06-02"}});
    EXPECT_EQ(sum["start_date"], "2024-06-02");
    // Income in the range is 20+30+...+80=350. current_balance covers every row through 06-08:
    // 360-5=355.
    EXPECT_EQ(sum["total_income"], 350.0);
    EXPECT_EQ(sum["total_expense"], 5.0);
    EXPECT_EQ(sum["net_change"], 345.0);
    EXPECT_EQ(sum["current_balance"], 355.0);  // everything up to 06-08

    json empty = ok("GET", "/api/cashbook/summary", {{"start_date", "2024-07-01"}, {"end_date", "2024-07-31"}});
    EXPECT_EQ(empty["total_income"], 0.0);
    EXPECT_EQ(empty["net_change"], 0.0);
    // An empty range still reports the balance as of its end day: 10+...+90=450, less 5, gives
    // 445.
    EXPECT_EQ(empty["current_balance"], 445.0);
}

TEST_F(CashBook, DescriptionsNameTheMethodAndTheParty) {
    offering("2024-01-02", 10, {{"payment_method", "카드"}, {"donor_name", "이순신"}});
    expense("2024-01-03", 5, {{"payment_method", "계좌이체"}, {"description", "전기료"}});
    json rows = sql("SELECT description FROM cash_book ORDER BY id");
    // The cash-book text adds the payment method as an English token, while the journal entry
    // below leaves it out.
    EXPECT_EQ(rows[0]["description"], "Donation income(card) - 이순신");
    EXPECT_EQ(rows[1]["description"], "Expense(bank_transfer) - 전기료");
    json entries = sql("SELECT description, entry_type, reference_type FROM journal_entries ORDER BY id");
    EXPECT_EQ(
        entries[0],
        (json{{"description", "Donation income - 이순신"}, {"entry_type", "income"}, {"reference_type", "donation"}}));
    EXPECT_EQ(entries[1],
              (json{{"description", "Expense - 전기료"}, {"entry_type", "expense"}, {"reference_type", "expense"}}));
}

}  // namespace
}  // namespace selvane::testing
