/*
 * Exercises manual journal entries through the API routes. It covers the balance rule between
 * summed debits and credits, the order in which a bad request is rejected, how lines are stored
 * and read back, per-day entry numbers, the approval switch and list limits. The Journal fixture
 * builds lines on income_ and expense_ and posts them through manual. Most tests then read the
 * stored rows with sql.
 */
#include "support/books_support.h"

namespace selvane::testing {
namespace {

class Journal : public BooksFixture {
protected:
    // Leaves a key out when its amount is null, so cases can send lines with no debit or credit at
    // all.
    json line(int64_t account, json debit, json credit) {
        json l = {{"account_id", account}};
        if (!debit.is_null()) l["debit_amount"] = debit;
        if (!credit.is_null()) l["credit_amount"] = credit;
        return l;
    }
    // Returns the result instead of asserting, so cases can check either success or the error
    // text; the date defaults to 2025-01-05.
    Result<json> manual(const json& lines, const std::string& date = "2025-01-05") {
        return call("POST", "/api/journal", nullptr,
                    {{"entry_date", date}, {"description", "대체"}, {"entries", lines}});
    }
};

// The sums may differ by up to 0.01: 100000 against 100000.01 passes while 100000.02 fails. The
// message prints each sum in shortest decimal form, strips thousands separators from string
// amounts and uses no exponent even at 10^21.
TEST_F(Journal, BalanceToleranceAndMessageNumbers) {
    struct Case {
        json debit, credit;
        std::string text;  // empty: accepted
    } cases[] = {
        {100000, 100000.01, ""},
        {100000.01, 100000, ""},
        {0.01, 0, ""},
        {100000, 100000.02, "debit(100000) and credit(100000.02) do not match."},
        {1000.5, 1000, "debit(1000.5) and credit(1000) do not match."},
        {"1,000,000,000,000,000,000,000", 0, "debit(1000000000000000000000) and credit(0) do not match."},
        {0.1, 0.3, "debit(0.1) and credit(0.3) do not match."},
    };
    for (const Case& c : cases) {
        auto r = manual(json::array({line(expense_, c.debit, nullptr), line(income_, nullptr, c.credit)}));
        if (c.text.empty()) {
            EXPECT_TRUE(r.ok()) << c.debit << " " << c.credit << ": " << (r.ok() ? "" : r.text());
        } else {
            ASSERT_FALSE(r.ok()) << c.debit << " " << c.credit;
            EXPECT_EQ(r.text(), c.text);
        }
    }
}

// Large sums balance by the same rule as small ones: the decimals of the two
// sums may differ by 0.01 and no more, and every entry taken is one that the
// consistency report counts balanced. Near 10^15 a double holds no cents, so
// 0.01 and 0.02 more read as the same number there.
TEST_F(Journal, LargeSumsBalanceByTheCent) {
    // The cases run in order on one database. -0.005 against 0.005 passes because the two sums
    // differ by exactly 0.01, while 0.0051 puts them 0.0101 apart.
    struct Case {
        std::vector<std::string> debits;
        std::string credit;
        bool taken;
    } cases[] = {
        {{"1000000000000"}, "1000000000000.01", true},
        {{"1000000000000"}, "1000000000000.02", false},
        {{"1000000000000"}, "1000000000001", false},
        {{"2000000000000000"}, "2000000000000000.01", true},
        {{"2000000000000000"}, "2000000000000000.02", true},
        {{"2000000000000000"}, "2000000000000001", false},
        {{"2000000000000000"}, "2000000000000002", false},
        {{"8000000000000000"}, "8000000000000003", false},
        {{"8000000000000000"}, "8000000000000007", false},
        {{"4000000000000000", "4000000000000000"}, "8000000000000005", false},
        {{"9000000000000000"}, "9000000000000000.01", true},
        {{"9000000000000000"}, "9000000000000001", false},
        {{"9000000000000000"}, "9000000000000004", false},
        {{"9000000000000000"}, "9000000000000006", false},
        {{"8999999999999999"}, "8999999999999999", true},
        {{"-0.005"}, "0.005", true},
        {{"-0.005"}, "0.0051", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debits.back() + " against " + c.credit);
        json lines = json::array();
        for (const std::string& debit : c.debits) lines.push_back(line(expense_, debit, nullptr));
        lines.push_back(line(income_, nullptr, c.credit));
        auto r = manual(lines);
        if (c.taken) {
            EXPECT_TRUE(r.ok()) << r.text();
        } else {
            ASSERT_FALSE(r.ok());
            // With two debit lines the message shows their sum, so the one two-line case,
            // 4000000000000000 twice, reports 8000000000000000.
            const std::string debit = c.debits.size() == 1 ? c.debits[0] : "8000000000000000";
            EXPECT_EQ(r.text(), "debit(" + debit + ") and credit(" + c.credit + ") do not match.");
        }
        // Runs after every case over all entries stored so far, so each accepted entry must also
        // count as balanced in the consistency report.
        EXPECT_EQ(ok("GET", "/api/maintenance/consistency")["checks"]["unbalanced_journals"], 0);
    }
}

// Each case gets one check further than the last, so the reply names the first failing check.
// Entries must be an array before any date is looked at, and entry_date is checked before date and
// wins when both are sent. 2025-02-30 fails although it fits the pattern. Balance comes before
// accounts, and lines are checked in order.
TEST_F(Journal, ManualEntryValidationOrder) {
    int64_t off = account("999999", "중지", "asset", 0);
    json good = json::array({line(income_, 5, nullptr), line(expense_, nullptr, 5)});
    struct Case {
        json body;
        std::string text;
    } cases[] = {
        {json::object(), "entries required"},
        {{{"entries", "x"}, {"entry_date", "bad"}}, "entries required"},
        {{{"entries", good}}, "entry_date required"},
        {{{"entries", good}, {"entry_date", "2025-02-30"}, {"date", "2025-01-01"}}, "entry_date must be YYYY-MM-DD"},
        {{{"entries", good}, {"date", "x"}}, "date must be YYYY-MM-DD"},
        {{{"entries", json::array({line(income_, 5, nullptr)})}, {"date", "2025-01-01"}},
         "debit(5) and credit(0) do not match."},
        {{{"entries", json::array({json{{"debit_amount", 0}}, line(off, nullptr, nullptr)})}, {"date", "2025-01-01"}},
         "account_id required"},
        {{{"entries", json::array({line(off, 5, 5), json{{"debit_amount", 0}}})}, {"date", "2025-01-01"}},
         "invalid or inactive account_id: " + std::to_string(off)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(err("POST", "/api/journal", nullptr, c.body), c.text) << c.body.dump();
        // No rejection may leave a transaction open, and the counts after the loop show that no
        // entry or detail row was written.
        EXPECT_FALSE(db().in_transaction());
    }
    EXPECT_EQ(count("journal_entries"), 0);
    EXPECT_EQ(count("journal_details"), 0);
}

// Line fields are coerced: an account_id sent as a string is taken, "1,500" reads as 1500, and a
// numeric description is stored as the text "42". A line with no amounts is kept with zero debit
// and credit and a 1-based line_order of 3.
TEST_F(Journal, ManualEntryLinesAndDetails) {
    json lines = json::array({{{"account_id", std::to_string(income_)}, {"debit_amount", "1,500"}, {"description", 42}},
                              line(expense_, nullptr, 1500),
                              line(expense_, nullptr, nullptr)});
    json r = ok("POST", "/api/journal", nullptr, {{"date", "2025-01-05"}, {"entries", lines}});
    EXPECT_EQ(r["message"], "Journal created");
    int64_t id = r["id"];
    json entry =
        sql("SELECT entry_number, description, total_amount, entry_type, reference_type, reference_id, "
            "is_approved FROM journal_entries WHERE id=?",
            {id})[0];
    EXPECT_EQ(entry, (json{{"entry_number", "20250105-0001"},
                           {"description", ""},
                           {"total_amount", 1500.0},
                           {"entry_type", "manual"},
                           {"reference_type", "manual"},
                           {"reference_id", nullptr},
                           {"is_approved", 0}}));
    json details = ok("GET", "/api/journal/" + std::to_string(id) + "/details");
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(details[0]["description"], "42");
    EXPECT_EQ(details[0]["account_code"], "110101");
    EXPECT_EQ(details[2]["debit_amount"], 0.0);
    EXPECT_EQ(details[2]["credit_amount"], 0.0);
    EXPECT_EQ(details[2]["line_order"], 3);
    // Deleting the account behind the second line does not drop that line from the details; its
    // account_name comes back null.
    ASSERT_TRUE(db().run("DELETE FROM account_structure WHERE id=?", {expense_}).ok());
    details = ok("GET", "/api/journal/" + std::to_string(id) + "/details");
    EXPECT_TRUE(details[1]["account_name"].is_null());
    // An unknown entry id yields an empty list, not an error.
    EXPECT_EQ(ok("GET", "/api/journal/9999/details"), json::array());

    // An empty entries array is accepted, unlike a missing or non-array one, and gives a total of
    // 0.
    json empty = ok("POST", "/api/journal", nullptr, {{"date", "2025-01-05"}, {"entries", json::array()}});
    EXPECT_EQ(
        sql("SELECT total_amount FROM journal_entries WHERE id=?", {empty["id"].get<int64_t>()})[0]["total_amount"],
        0.0);
}

// Each date has its own serial: the next number is one past that day's highest, so 0041 is
// followed by 0042 and 0007 by 0008. A day with no entries starts at 0001 whatever its neighbours
// hold.
TEST_F(Journal, EntryNumbersPerDay) {
    auto add = [&](const std::string& date) { return manual(json::array(), date); };
    auto number_of = [&](const json& r) {
        return sql("SELECT entry_number FROM journal_entries WHERE id=?", {r["id"].get<int64_t>()})[0]["entry_number"];
    };
    EXPECT_EQ(number_of(add("2025-01-05").value()), "20250105-0001");
    ASSERT_TRUE(db().run("INSERT INTO journal_entries (entry_date, entry_number, description, total_amount, "
                         "entry_type) VALUES ('2025-01-05', '20250105-0041', '', 0, 'manual'), "
                         "('2025-01-06', '20250106-0500', '', 0, 'manual'), "
                         "('2025-01-09', '20250109-0007', '', 0, 'manual')")
                    .ok());
    EXPECT_EQ(number_of(add("2025-01-05").value()), "20250105-0042");
    EXPECT_EQ(number_of(add("2025-01-09").value()), "20250109-0008");
    EXPECT_EQ(number_of(add("2025-01-07").value()), "20250107-0001");

    ASSERT_TRUE(db().run("INSERT INTO journal_entries (entry_date, entry_number, description, total_amount, "
                         "entry_type) VALUES ('2025-02-01', '20250201-9999', '', 0, 'manual'), "
                         "('2025-03-01', '20250301-9223372036854775807', '', 0, 'manual')")
                    .ok());
    // 9999 is followed by 10000, so the serial grows past four digits.
    EXPECT_EQ(number_of(add("2025-02-01").value()), "20250201-10000");
    json before = snapshot();
    // Both a further entry on this day and one on a day whose serial is already the int64 maximum
    // are refused with the database's unique-constraint message. The snapshot shows that neither
    // left any row behind.
    auto full = add("2025-02-01");
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.text(), "UNIQUE constraint failed: journal_entries.entry_number");
    auto top = add("2025-03-01");  // the largest serial does not wrap around
    ASSERT_FALSE(top.ok());
    EXPECT_EQ(top.text(), "UNIQUE constraint failed: journal_entries.entry_number");
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(db().in_transaction());
}

// Only a JSON true approves. 1, "true", null, an empty object and a null body each cancel the
// approval, so the entry is approved again before each of them to make the change visible.
TEST_F(Journal, ReviewSwitchOnlyTrueApproves) {
    json r = manual(json::array()).value();
    std::string path = "/api/journal/" + std::to_string(r["id"].get<int64_t>()) + "/review";
    auto stored = [&] { return sql("SELECT is_approved FROM journal_entries")[0]["is_approved"]; };
    EXPECT_EQ(ok("PUT", path, nullptr, {{"is_approved", true}}),
              (json{{"id", r["id"]}, {"is_approved", 1}, {"message", "Journal reviewed"}}));
    EXPECT_EQ(stored(), 1);
    for (json body : {json{{"is_approved", 1}}, json{{"is_approved", "true"}}, json{{"is_approved", nullptr}},
                      json::object(), json(nullptr)}) {
        ok("PUT", path, nullptr, {{"is_approved", true}});
        EXPECT_EQ(ok("PUT", path, nullptr, body)["message"], "Journal review canceled") << body.dump();
        EXPECT_EQ(stored(), 0);
    }
    // The reply echoes the id from the path, even for an entry that does not exist.
    EXPECT_EQ(ok("PUT", "/api/journal/777/review", nullptr, {{"is_approved", true}})["id"], 777);
}

// The newest date comes first, and on a shared date the later entry number comes first, so
// 20250102-0002 precedes 0001; each row has eight fields.
TEST_F(Journal, ListNewestFirstWithLimits) {
    for (const char* day : {"2025-01-01", "2025-01-02", "2025-01-03", "2025-01-02"})
        ASSERT_TRUE(manual(json::array(), day).ok());
    json range = {{"start_date", "2025-01-01"}, {"end_date", "2025-12-31"}};
    json all = ok("GET", "/api/journal", range);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0]["entry_date"], "2025-01-03");
    EXPECT_EQ(all[1]["entry_number"], "20250102-0002");
    EXPECT_EQ(all[0].size(), 8u);
    // A limit of 0 still returns one row, a numeric string is read as a number, and a non-numeric
    // one falls back to the default.
    range["limit"] = 0;
    EXPECT_EQ(ok("GET", "/api/journal", range).size(), 1u);
    range["limit"] = "2";
    EXPECT_EQ(ok("GET", "/api/journal", range).size(), 2u);
    range["limit"] = "many";
    EXPECT_EQ(ok("GET", "/api/journal", range).size(), 4u);

    ASSERT_TRUE(db().exec("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k < 5100) "
                          "INSERT INTO journal_entries (entry_date, entry_number, description, total_amount, "
                          "entry_type) SELECT '2025-06-01', 'X' || k, '', 0, 'manual' FROM n")
                    .ok());
    range.erase("limit");
    // With 5100 more rows the default limit shows as 500, and a requested 100000 is capped at
    // 5000.
    EXPECT_EQ(ok("GET", "/api/journal", range).size(), 500u);
    range["limit"] = 100000;
    EXPECT_EQ(ok("GET", "/api/journal", range).size(), 5000u);
}

}  // namespace
}  // namespace selvane::testing
