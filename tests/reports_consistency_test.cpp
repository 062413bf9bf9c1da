/*
 * Checks the maintenance consistency report, which counts the rows that break each named check and
 * also returns table counts, an issue_count and ok. The fixture writes healthy books straight into
 * the tables. Damage is then made and undone through a second connection, and each break must move
 * only its own checks. A random test compares each count with a plain SQL statement of the check,
 * and other tests pin the one-cent tolerance and the order the running cash balance follows.
 */
#include <map>

#include "support/reports_support.h"

namespace selvane::testing {
namespace {

// The sixteen checks the report must carry, all of which expect_only visits. EmptyBooksAreInOrder
// also asserts that the report has exactly this many.
const char* const kCheckNames[] = {
    "amounts_not_numbers",
    "cash_balance_mismatch",
    "cash_donation_refs_missing",
    "cash_expense_refs_missing",
    "donation_journal_amount_mismatch",
    "donations_without_account",
    "donations_without_journal",
    "donations_without_cash_book",
    "donations_without_member",
    "expense_journal_amount_mismatch",
    "expenses_without_account",
    "expenses_without_cash_book",
    "expenses_without_journal",
    "journal_details_without_account",
    "journal_details_without_journal",
    "unbalanced_journals",
};

class ConsistencyTest : public ReportsFixture {
protected:
    json report() { return ok("GET", "/api/maintenance/consistency"); }

    // Healthy books: two offerings and one expense, each with its balanced
    // entry and its cash-book row.
    void write_books() {
        // Fills the member fields that book and the cases read, so it must run before any of them.
        // The donor is the only member; d2 and e1 have none.
        cash = account("990101", "현금", "asset");
        income = account("110101", "십일조", "income");
        cost = account("210101", "관리비", "expense");
        donor = member("김철수");
        d1 = book("donation", "2024-01-05", 100, donor);
        d2 = book("donation", "2024-01-07", 50, std::nullopt);
        e1 = book("expense", "2024-01-06", 30, std::nullopt);
        // Running balances in day order: 100, 70, 120.
        sql("UPDATE cash_book SET balance=100 WHERE reference_type='donation' AND reference_id=?", {d1});
        sql("UPDATE cash_book SET balance=70 WHERE reference_type='expense' AND reference_id=?", {e1});
        sql("UPDATE cash_book SET balance=120 WHERE reference_type='donation' AND reference_id=?", {d2});
    }

    // Writes one record the way the books expect it: an entry whose total is the amount, two
    // balanced lines (cash against income for a donation, cost against cash for an expense), the
    // record itself pointing at the entry, and a cash-book row. The entry's reference is filled in
    // after the record's insert because the record's id is only known then, and the journal
    // mismatch checks compare it. The cash-book balance starts at 0, so callers set the running
    // balances themselves.
    int64_t book(const std::string& kind, const std::string& date, double amount, std::optional<int64_t> who) {
        // Static, so entry numbers keep rising across every call and every test in the process and
        // never repeat.
        static int serial = 0;
        const int64_t journal =
            sql("INSERT INTO journal_entries(entry_date,entry_number,description,total_amount,entry_type) "
                "VALUES(?,?,'x',?,'auto')",
                {date, "J" + std::to_string(++serial), amount});
        const bool gift = kind == "donation";
        sql("INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount,line_order) "
            "VALUES(?,?,?,0,1)",
            {journal, gift ? cash : cost, amount});
        sql("INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount,line_order) "
            "VALUES(?,?,0,?,2)",
            {journal, gift ? income : cash, amount});
        const int64_t id =
            gift ? sql("INSERT INTO donations(donation_date,account_id,amount,member_id,journal_id) VALUES(?,?,?,?,?)",
                       {date, income, amount, sql_opt(who), journal})
                 : sql("INSERT INTO expenses(expense_date,account_id,amount,description,journal_id) "
                       "VALUES(?,?,?,'x',?)",
                       {date, cost, amount, journal});
        sql("UPDATE journal_entries SET reference_type=?, reference_id=? WHERE id=?", {kind, id, journal});
        sql("INSERT INTO cash_book(transaction_date,transaction_type,description,income_amount,expense_amount,"
            "balance,reference_type,reference_id,journal_id) VALUES(?,?,'x',?,?,0,?,?,?)",
            {date, gift ? "income" : "expense", gift ? amount : 0.0, gift ? 0.0 : amount, kind, id, journal});
        return id;
    }

    // A second connection on the database file: edits behind the program's back.
    void outside(const std::string& text, const SqlParams& params = {}) {
        // The edit goes through its own connection, not the fixture's db(). A failed ASSERT here
        // ends only this helper, not the calling test.
        auto other = Db::open((root_ / kDbFileName).string());
        ASSERT_TRUE(other.ok()) << other.text();
        auto r = other.value()->run(text, params);
        ASSERT_TRUE(r.ok()) << text << ": " << r.text();
    }

    int64_t journal_of(const char* table, int64_t id) {
        return db().one_i64(std::string("SELECT journal_id FROM ") + table + " WHERE id=?", {id}).value();
    }

    // `check` counts one, and `also` (when given) one, every other check none.
    void expect_only(const json& r, const std::string& check, const std::string& also = "") {
        for (const char* name : kCheckNames)
            EXPECT_EQ(r["checks"][name], name == check || name == also ? 1 : 0) << name;
        EXPECT_EQ(r["issue_count"], also.empty() ? 1 : 2) << check;
        EXPECT_EQ(r["ok"], false) << check;
    }

    // Zero until write_books sets them; tests that skip write_books do not use them.
    int64_t cash = 0, income = 0, cost = 0, donor = 0, d1 = 0, d2 = 0, e1 = 0;
};

TEST_F(ConsistencyTest, EmptyBooksAreInOrder) {
    json r = report();
    ASSERT_EQ(r["checks"].size(), std::size(kCheckNames));
    for (const char* name : kCheckNames) EXPECT_EQ(r["checks"][name], 0) << name;
    EXPECT_EQ(r["counts"], json({{"cash_book", 0}, {"donations", 0}, {"expenses", 0}, {"journal_entries", 0}}));
    EXPECT_EQ(r["issue_count"], 0);
    EXPECT_EQ(r["ok"], true);
}

// The cases run in order on the same books, so each repair must restore exactly what its damage
// changed, and the zero issue_count after each repair proves that it did.
TEST_F(ConsistencyTest, EachCheckFiresOnceAndClearsWhenRepaired) {
    write_books();
    json healthy = report();
    ASSERT_EQ(healthy["issue_count"], 0) << healthy.dump();
    EXPECT_EQ(healthy["counts"], json({{"cash_book", 3}, {"donations", 2}, {"expenses", 1}, {"journal_entries", 3}}));

    const int64_t j1 = journal_of("donations", d1), je = journal_of("expenses", e1);
    const int64_t credit_line =
        db().one_i64("SELECT id FROM journal_details WHERE journal_id=? AND line_order=2", {j1}).value();
    struct Case {
        std::string check, damage, repair;
        SqlParams params;
        // Two cases need this. Moving d2's cash row to id 999 also leaves d2 with no cash-book
        // row, and clearing e1's reference likewise leaves e1 with none.
        std::string also = "";  // a second check that the same damage counts
    } cases[] = {
        {"donations_without_account",
         "UPDATE donations SET account_id=999 WHERE id=?1",
         "UPDATE donations SET account_id=" + std::to_string(income) + " WHERE id=?1",
         {d1}},
        {"expenses_without_account",
         "UPDATE expenses SET account_id=999 WHERE id=?1",
         "UPDATE expenses SET account_id=" + std::to_string(cost) + " WHERE id=?1",
         {e1}},
        {"donations_without_member",
         "UPDATE donations SET member_id=999 WHERE id=?1",
         "UPDATE donations SET member_id=" + std::to_string(donor) + " WHERE id=?1",
         {d1}},
        {"journal_details_without_journal",
         "INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount) VALUES(999,?1,0,0)",
         "DELETE FROM journal_details WHERE journal_id=999 AND account_id=?1",
         {cash}},
        {"journal_details_without_account",
         "UPDATE journal_details SET account_id=999 WHERE id=?1",
         "UPDATE journal_details SET account_id=" + std::to_string(income) + " WHERE id=?1",
         {credit_line}},
        {"donations_without_journal",
         "UPDATE donations SET journal_id=NULL WHERE id=?1",
         "UPDATE donations SET journal_id=" + std::to_string(j1) + " WHERE id=?1",
         {d1}},
        {"expenses_without_journal",
         "UPDATE expenses SET journal_id=journal_id+1000 WHERE id=?1",
         "UPDATE expenses SET journal_id=journal_id-1000 WHERE id=?1",
         {e1}},
        {"cash_donation_refs_missing",
         "UPDATE cash_book SET reference_id=999 WHERE reference_type='donation' AND reference_id=?1",
         "UPDATE cash_book SET reference_id=?1 WHERE reference_type='donation' AND reference_id=999",
         {d2},
         "donations_without_cash_book"},
        {"cash_expense_refs_missing",
         "UPDATE cash_book SET reference_id=NULL WHERE reference_type='expense' AND reference_id=?1",
         "UPDATE cash_book SET reference_id=?1 WHERE reference_type='expense'",
         {e1},
         "expenses_without_cash_book"},
        {"donations_without_cash_book",
         "UPDATE cash_book SET reference_type='gift' WHERE reference_type='donation' AND reference_id=?1",
         "UPDATE cash_book SET reference_type='donation' WHERE reference_type='gift' AND reference_id=?1",
         {d1}},
        {"expenses_without_cash_book",
         "UPDATE cash_book SET reference_type='cost' WHERE reference_type='expense' AND reference_id=?1",
         "UPDATE cash_book SET reference_type='expense' WHERE reference_type='cost' AND reference_id=?1",
         {e1}},
        // An amount as a blob of its digits: every sum reads it as the number,
        // but it is no number.
        {"amounts_not_numbers",
         "UPDATE cash_book SET balance=CAST('100' AS BLOB) WHERE reference_type='donation' AND reference_id=?1",
         "UPDATE cash_book SET balance=100 WHERE reference_type='donation' AND reference_id=?1",
         {d1}},
        {"unbalanced_journals",
         "UPDATE journal_details SET credit_amount=credit_amount-1 WHERE id=?1",
         "UPDATE journal_details SET credit_amount=credit_amount+1 WHERE id=?1",
         {credit_line}},
        {"donation_journal_amount_mismatch",
         "UPDATE journal_entries SET total_amount=total_amount+1 WHERE id=?1",
         "UPDATE journal_entries SET total_amount=total_amount-1 WHERE id=?1",
         {j1}},
        {"expense_journal_amount_mismatch",
         "UPDATE journal_entries SET reference_type='donation' WHERE id=?1",
         "UPDATE journal_entries SET reference_type='expense' WHERE id=?1",
         {je}},
        {"cash_balance_mismatch",
         "UPDATE cash_book SET balance=balance+1 WHERE reference_type='expense' AND reference_id=?1",
         "UPDATE cash_book SET balance=balance-1 WHERE reference_type='expense' AND reference_id=?1",
         {e1}},
    };
    // The report is read after each damage and again after each repair, so a check that fires late
    // or stays set is caught at the case that caused it.
    for (const Case& c : cases) {
        outside(c.damage, c.params);
        expect_only(report(), c.check, c.also);
        outside(c.repair, c.params);
        EXPECT_EQ(report()["issue_count"], 0) << "after repairing " << c.check;
    }
}

// Zeroing every balance breaks all three running sums (expected 100, 70 and 120). The test is
// skipped when the route reports that it is unbound, and any other failure fails it.
TEST_F(ConsistencyTest, RecalculatingTheCashBookClearsBalanceMismatches) {
    write_books();
    outside("UPDATE cash_book SET balance=0");
    EXPECT_EQ(report()["checks"]["cash_balance_mismatch"], 3);
    auto recalc = call("POST", "/api/maintenance/recalc-cash");
    if (!recalc.ok() && recalc.text().rfind("Unsupported API route", 0) == 0)
        GTEST_SKIP() << "the cash-book rebuild is not bound in this build";
    ASSERT_TRUE(recalc.ok()) << recalc.text();
    EXPECT_EQ(report()["checks"]["cash_balance_mismatch"], 0);
}

// A difference of up to one cent counts as balanced: 100 against 99.995, and 100000 against
// 100000.01. Entry C has no lines and is never counted, while D's 0.02 gap is.
TEST_F(ConsistencyTest, AmountsAgreeWithinOneCent) {
    const int64_t a = account("110101", "십일조", "income");
    auto entry = [&](const std::string& number, double debit, double credit) {
        const int64_t j =
            sql("INSERT INTO journal_entries(entry_date,entry_number,description,total_amount,entry_type) "
                "VALUES('2024-01-01',?,'x',0,'manual')",
                {number});
        sql("INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount) VALUES(?,?,?,?)",
            {j, a, debit, 0.0});
        sql("INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount) VALUES(?,?,?,?)",
            {j, a, 0.0, credit});
    };
    entry("A", 100, 99.995);
    entry("B", 100000, 100000.01);
    sql("INSERT INTO journal_entries(entry_date,entry_number,description,total_amount,entry_type) "
        "VALUES('2024-01-01','C','no lines',5,'manual')");
    EXPECT_EQ(report()["checks"]["unbalanced_journals"], 0);
    entry("D", 100, 99.98);
    EXPECT_EQ(report()["checks"]["unbalanced_journals"], 1);
    // Lines of one entry apart from each other in the table still add up.
    sql("INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount) VALUES(500,?,7,NULL)", {a});
    sql("INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount) VALUES(501,?,3,3)", {a});
    sql("INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount) VALUES(500,?,NULL,7)", {a});
    sql("INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount) VALUES(500.0,?,0,0)", {a});
    sql("INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount) VALUES('x',?,1,0)", {a});
    json r = report();
    EXPECT_EQ(r["checks"]["unbalanced_journals"], 2);  // D and 'x'
    EXPECT_EQ(r["checks"]["journal_details_without_journal"], 5);

    auto cash_row = [&](const std::string& date, double in, double balance) {
        sql("INSERT INTO cash_book(transaction_date,transaction_type,description,income_amount,balance) "
            "VALUES(?,'income','x',?,?)",
            {date, in, balance});
    };
    // Rows are ordered by day first (the first ten characters of the date) and then by id, so the
    // later-inserted 5 on 2024-01-01 comes first. The 10 row's expected balance is therefore 15.
    // 10.005 misses it, 15.005 is within half a cent, and 15.02 is two cents off.
    cash_row("2024-01-02", 10, 10.005);
    cash_row("2024-01-01 09:00", 5, 5);                         // earlier day, later id: comes first
    EXPECT_EQ(report()["checks"]["cash_balance_mismatch"], 1);  // 10.005 against 15
    sql("UPDATE cash_book SET balance=15.005 WHERE income_amount=10");
    EXPECT_EQ(report()["checks"]["cash_balance_mismatch"], 0);
    sql("UPDATE cash_book SET balance=15.02 WHERE income_amount=10");
    EXPECT_EQ(report()["checks"]["cash_balance_mismatch"], 1);
}

// Entries of any size stored as an import leaves them, and cash balances of
// any size: counted by the rule that the manual entry keeps, whatever the size.
TEST_F(ConsistencyTest, LargeSumsAgreeByTheCentOnly) {
    // Each case holds one journal and one cash row, and the same difference must be judged alike
    // by both checks. Gaps of 0.02, 1 and 7 count while 0.01 does not, even at 9e15, where doubles
    // carry no fractional digits.
    const int64_t a = account("110101", "십일조", "income");
    struct Case {
        double debit, credit;
        int64_t unbalanced;
    } cases[] = {
        {1e12, 1e12 + 0.01, 0}, {1e12, 1e12 + 0.02, 1}, {2e15, 2e15 + 1, 1},
        {8e15, 8e15 + 7, 1},    {9e15, 9e15 + 1, 1},    {9e15, 9e15, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.debit) + " against " + std::to_string(c.credit));
        // Clears the previous case so each report counts only this case's entry and cash row.
        for (const char* table : {"journal_entries", "journal_details", "cash_book"})
            sql(std::string("DELETE FROM ") + table);
        const int64_t j =
            sql("INSERT INTO journal_entries(entry_date,entry_number,description,total_amount,entry_type) "
                "VALUES('2024-01-01',?,'x',0,'manual')",
                {"L" + std::to_string(++n)});
        sql("INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount) VALUES(?,?,?,0)",
            {j, a, c.debit});
        sql("INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount) VALUES(?,?,0,?)",
            {j, a, c.credit});
        sql("INSERT INTO cash_book(transaction_date,transaction_type,description,income_amount,balance) "
            "VALUES('2024-01-01','income','x',?,?)",
            {c.debit, c.credit});
        const json checks = report()["checks"];
        EXPECT_EQ(checks["unbalanced_journals"], c.unbalanced);
        EXPECT_EQ(checks["cash_balance_mismatch"], c.unbalanced);
    }
}

// Books written only through the routes pass every check, even after an edit moves a gift a month
// earlier and another changes an expense's date and amount, and after a delete. Five donations
// minus the deleted one leave 4, and with the expense that gives 5 cash rows: every gift gets a
// cash row whatever its payment method.
TEST_F(ConsistencyTest, BooksWrittenThroughTheRecordRoutesAreInOrder) {
    const int64_t income = account("110101", "십일조", "income");
    const int64_t cost = account("210101", "관리비", "expense");
    const int64_t who = member("김철수");
    std::vector<int64_t> gifts;
    for (const char* method : {"cash", "card", "transfer", "check"})
        gifts.push_back(ok("POST", "/api/donations", nullptr,
                           {{"donation_date", "2024-03-10"},
                            {"account_id", income},
                            {"amount", 1000},
                            {"member_id", who},
                            {"payment_method", method}})["id"]);
    ok("POST", "/api/donations", nullptr, {{"donation_date", "2024-03-01"}, {"account_id", income}, {"amount", 7}});
    const int64_t spent =
        ok("POST", "/api/expenses", nullptr,
           {{"expense_date", "2024-03-05"}, {"account_id", cost}, {"amount", 300}, {"description", "간식"}})["id"];
    ok("PUT", "/api/donations/" + std::to_string(gifts[1]), nullptr,
       {{"donation_date", "2024-02-01"}, {"account_id", income}, {"amount", 50}});
    ok("PUT", "/api/expenses/" + std::to_string(spent), nullptr,
       {{"expense_date", "2024-03-20"}, {"account_id", cost}, {"amount", 80}, {"description", "간식"}});
    ok("DELETE", "/api/donations/" + std::to_string(gifts[2]));
    json r = report();
    EXPECT_EQ(r["issue_count"], 0) << r.dump();
    EXPECT_EQ(r["counts"]["donations"], 4);
    EXPECT_EQ(r["counts"]["cash_book"], 5);
}

// Inactive members and accounts still count as existing for the reference checks.
TEST_F(ConsistencyTest, InactiveMembersAndAccountsStillMatch) {
    write_books();
    sql("UPDATE members SET is_active=0 WHERE id=?", {donor});
    sql("UPDATE account_structure SET is_active=0 WHERE id=?", {income});
    EXPECT_EQ(report()["issue_count"], 0);
}

}  // namespace
}  // namespace selvane::testing

namespace selvane::testing {
namespace {

// The checks as plain statements, the way the audit defines them.
const std::pair<const char*, const char*> kDefinitions[] = {
    {"donations_without_account",
     "SELECT COUNT(*) FROM donations d WHERE NOT EXISTS(SELECT 1 FROM account_structure a WHERE a.id=d.account_id)"},
    {"expenses_without_account",
     "SELECT COUNT(*) FROM expenses e WHERE NOT EXISTS(SELECT 1 FROM account_structure a WHERE a.id=e.account_id)"},
    {"donations_without_member",
     "SELECT COUNT(*) FROM donations d WHERE d.member_id IS NOT NULL AND NOT EXISTS(SELECT 1 FROM members m WHERE "
     "m.id=d.member_id)"},
    {"journal_details_without_journal",
     "SELECT COUNT(*) FROM journal_details l WHERE NOT EXISTS(SELECT 1 FROM journal_entries j WHERE "
     "j.id=l.journal_id)"},
    {"journal_details_without_account",
     "SELECT COUNT(*) FROM journal_details l WHERE NOT EXISTS(SELECT 1 FROM account_structure a WHERE "
     "a.id=l.account_id)"},
    {"donations_without_journal",
     "SELECT COUNT(*) FROM donations d WHERE d.journal_id IS NULL OR NOT EXISTS(SELECT 1 FROM journal_entries j WHERE "
     "j.id=d.journal_id)"},
    {"expenses_without_journal",
     "SELECT COUNT(*) FROM expenses e WHERE e.journal_id IS NULL OR NOT EXISTS(SELECT 1 FROM journal_entries j WHERE "
     "j.id=e.journal_id)"},
    {"cash_donation_refs_missing",
     "SELECT COUNT(*) FROM cash_book c WHERE c.reference_type='donation' AND NOT EXISTS(SELECT 1 FROM donations d "
     "WHERE d.id=c.reference_id)"},
    {"cash_expense_refs_missing",
     "SELECT COUNT(*) FROM cash_book c WHERE c.reference_type='expense' AND NOT EXISTS(SELECT 1 FROM expenses e WHERE "
     "e.id=c.reference_id)"},
    {"unbalanced_journals",
     "SELECT COUNT(*) FROM (SELECT journal_id FROM journal_details GROUP BY journal_id HAVING "
     "ABS(COALESCE(SUM(debit_amount),0)-COALESCE(SUM(credit_amount),0))>0.01)"},
    {"donation_journal_amount_mismatch",
     "SELECT COUNT(*) FROM donations d JOIN journal_entries j ON j.id=d.journal_id WHERE "
     "ABS(COALESCE(j.total_amount,0)-COALESCE(d.amount,0))>0.01 OR j.reference_type<>'donation' OR "
     "j.reference_id<>d.id"},
    {"expense_journal_amount_mismatch",
     "SELECT COUNT(*) FROM expenses e JOIN journal_entries j ON j.id=e.journal_id WHERE "
     "ABS(COALESCE(j.total_amount,0)-COALESCE(e.amount,0))>0.01 OR j.reference_type<>'expense' OR "
     "j.reference_id<>e.id"},
    {"cash_balance_mismatch",
     "SELECT COUNT(*) FROM (SELECT balance, SUM(COALESCE(income_amount,0)-COALESCE(expense_amount,0)) OVER (ORDER BY "
     "substr(transaction_date,1,10), id ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) expected FROM cash_book) "
     "WHERE ABS(COALESCE(balance,0)-expected)>0.01"},
    {"donations_without_cash_book",
     "SELECT COUNT(*) FROM donations d WHERE NOT EXISTS(SELECT 1 FROM cash_book c WHERE c.reference_type='donation' "
     "AND c.reference_id=d.id)"},
    {"expenses_without_cash_book",
     "SELECT COUNT(*) FROM expenses e WHERE NOT EXISTS(SELECT 1 FROM cash_book c WHERE c.reference_type='expense' "
     "AND c.reference_id=e.id)"},
    {"amounts_not_numbers",
     "SELECT (SELECT COUNT(*) FROM donations WHERE typeof(amount) IN ('text','blob')) + (SELECT COUNT(*) FROM "
     "expenses WHERE typeof(amount) IN ('text','blob')) + (SELECT COUNT(*) FROM journal_entries WHERE "
     "typeof(total_amount) IN ('text','blob')) + (SELECT COUNT(*) FROM journal_details WHERE typeof(debit_amount) "
     "IN ('text','blob')) + (SELECT COUNT(*) FROM journal_details WHERE typeof(credit_amount) IN ('text','blob')) + "
     "(SELECT COUNT(*) FROM cash_book WHERE typeof(income_amount) IN ('text','blob')) + (SELECT COUNT(*) FROM "
     "cash_book WHERE typeof(expense_amount) IN ('text','blob')) + (SELECT COUNT(*) FROM cash_book WHERE "
     "typeof(balance) IN ('text','blob'))"},
};

// Six fixed seeds give six repeatable runs of mixed data, and each run's report must match every
// definition. Across all runs, each check must also fire at least once, so the data really reaches
// every definition.
TEST_F(ConsistencyTest, AgreesWithTheDefinitionsOnDisorderlyBooks) {
    std::map<std::string, int64_t> fired;
    for (uint64_t run : {1ull, 2ull, 3ull, 4ull, 5ull, 6ull}) {
        uint64_t seed = run;
        for (const char* table : {"account_structure", "members", "journal_entries", "journal_details", "donations",
                                  "expenses", "cash_book"})
            sql(std::string("DELETE FROM ") + table);
        // A linear congruential step whose upper bits are reduced modulo n. It gives values from 0
        // to n - 1, in the same sequence for the same seed.
        auto pick = [&](int n) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            return int((seed >> 33) % uint64_t(n));
        };
        // Values of every storage class, ids that exist and ids that do not.
        auto ref = [&]() -> SqlValue {
            switch (pick(6)) {
                case 0:
                    return sql_null();
                case 1:
                    return std::string("x") + std::to_string(pick(3));
                case 2:
                    return double(1 + pick(30)) + (pick(2) ? 0.5 : 0.0);
                default:
                    return int64_t(1 + pick(40));
            }
        };
        // 41 stands in for NULL because no table here ever holds an id that high.
        auto stored_ref = [&]() -> SqlValue {  // for NOT NULL columns
            SqlValue v = ref();
            return std::holds_alternative<std::monostate>(v) ? SqlValue(int64_t{41}) : v;
        };
        // Gives NULL, text that is not a number ("12abc" or "zz"), whole numbers from 0 to 99, or
        // cents from 0 to 99.99.
        auto money = [&]() -> SqlValue {
            switch (pick(8)) {
                case 0:
                    return sql_null();
                case 1:
                    return std::string(pick(2) ? "12abc" : "zz");
                case 2:
                    return int64_t(pick(100));
                default:
                    return double(pick(10000)) / 100.0;
            }
        };
        // Half a cent replaces NULL, which sits right at the edge of the one-cent tolerance.
        auto stored_money = [&]() -> SqlValue {  // for NOT NULL columns
            SqlValue v = money();
            return std::holds_alternative<std::monostate>(v) ? SqlValue(0.005) : v;
        };
        // Day shapes that include times, blanks, spaces and a date without zero padding, so the
        // day-first ordering of the balance check is exercised.
        const char* days[] = {"2024-01-02", "2024-01-01 10:00", "2024-01-01", "", "   ", "2023-12-31", "2024-1-5"};
        for (int n = 0; n < 15; ++n) account("11" + std::to_string(1000 + n), "a", "income");
        // Renumbers the accounts from 1 so that small random ids hit real accounts. The sequence
        // reset that follows makes the members and all later rows start at id 1 as well.
        sql("UPDATE account_structure SET id=id-(SELECT MIN(id) FROM account_structure)+1");
        sql("UPDATE sqlite_sequence SET seq=0");
        for (int n = 0; n < 10; ++n) member("m" + std::to_string(n));
        // A quarter of the entries have no reference type, and the rest are split between donation
        // and expense.
        for (int n = 0; n < 30; ++n) {
            sql("INSERT INTO "
                "journal_entries(entry_date,entry_number,description,total_amount,entry_type,reference_type,"
                "reference_id) VALUES('2024-01-01',?,'x',?,'auto',?,?)",
                {"N" + std::to_string(n), stored_money(),
                 pick(4) == 0 ? sql_null() : SqlValue(std::string(pick(2) ? "donation" : "expense")), ref()});
        }
        for (int n = 0; n < 120; ++n)
            sql("INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount) VALUES(?,?,?,?)",
                {stored_ref(), stored_ref(), money(), money()});
        for (int n = 0; n < 40; ++n) {
            sql("INSERT INTO donations(donation_date,account_id,amount,member_id,journal_id) "
                "VALUES('2024-01-01',?,?,?,?)",
                {stored_ref(), stored_money(), ref(), ref()});
            sql("INSERT INTO expenses(expense_date,account_id,amount,description,journal_id) "
                "VALUES('2024-01-01',?,?,'x',?)",
                {stored_ref(), stored_money(), ref()});
        }
        // A third of the rows reference donations and the rest expenses, and each takes a random
        // day from the list above.
        for (int n = 0; n < 60; ++n) {
            sql("INSERT INTO "
                "cash_book(transaction_date,transaction_type,description,income_amount,expense_amount,balance,"
                "reference_type,reference_id) VALUES(?,'x','x',?,?,?,?,?)",
                {std::string(days[pick(7)]), money(), money(), stored_money(),
                 pick(3) == 0 ? SqlValue(std::string("donation")) : SqlValue(std::string("expense")), ref()});
        }
        json r = report();
        int64_t total = 0;
        for (const auto& [name, definition] : kDefinitions) {
            const int64_t expected = db().one_i64(definition).value();
            EXPECT_EQ(r["checks"][name], expected) << name << " in run " << run;
            total += expected;
            fired[name] += expected;
        }
        // issue_count must equal the sum of every check's count.
        EXPECT_EQ(r["issue_count"], total);
    }
    for (const auto& [name, definition] : kDefinitions) EXPECT_GT(fired[name], 0) << name;
}

// The report's own scan puts the rows in the engine's book order whatever
// shape a restored file gives the days: balances that run in that order match.
TEST_F(ConsistencyTest, BalancesRunningInBookOrderMatchWhateverTheDays) {
    // One day of each storage class: text, blob, integer and real, plus odd texts. The balances
    // are written in the engine's own order, so the report must order rows the same way for every
    // one of these days.
    const SqlValue days[] = {std::string("2024-01-02"),  std::string("2024-01-01 10:00"),
                             Blob{std::string(1, '\0')}, std::string(""),
                             std::string("   "),         Blob{"\xff"},
                             int64_t{20240101},          std::string("가나다"),
                             std::string("2024-01-01"),  double{1.5},
                             std::string("a"),           Blob{""}};
    double amount = 1;
    for (const SqlValue& day : days) {
        sql("INSERT INTO cash_book(transaction_date,transaction_type,description,income_amount,balance) "
            "VALUES(?,'income','x',?,0)",
            {day, amount});
        // Doubling the amounts (1, 2, 4, ...) makes every prefix sum distinct, so any difference
        // in row order shows up as a mismatch.
        amount *= 2;  // every order of the rows gives other running sums
    }
    // Writes each row's balance as its running sum, ordered by the first ten characters of the
    // date and then by id, which is the order the report's balance check must follow.
    sql("UPDATE cash_book SET balance=r.running FROM (SELECT id, SUM(income_amount) OVER (ORDER BY "
        "substr(transaction_date,1,10), id) running FROM cash_book) r WHERE cash_book.id=r.id");
    EXPECT_EQ(report()["checks"]["cash_balance_mismatch"], 0);
}

}  // namespace
}  // namespace selvane::testing
