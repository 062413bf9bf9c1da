/*
 * Checks the donation routes. Bad input is refused with a fixed message, leaves no open
 * transaction and changes no table. The tests also cover the accepted field forms and the
 * donor-name fallback to a member. For the journal entry they check entry numbering on update,
 * rollback when a later step fails, and refusal when the entry or its counter account is gone. The
 * list routes are checked for row shape, paging and filters, for agreement between each list and
 * its count, and for which accounts the entry form offers.
 */
#include "support/books_support.h"

namespace selvane::testing {
namespace {

class Offerings : public BooksFixture {};

// Each case gets past the checks the earlier ones trip, which pins the order: date, then date
// format, account, amount, account kind and state, and finally member. In case two, donation_date
// is judged before the date alias. 12.5 and a non-numeric item_id both count as a missing account.
// "NaN", "inf" and the overflowing "1e999" are all refused as non-positive amounts.
TEST_F(Offerings, AddRefusesBadInputInOrderAndWritesNothing) {
    // The cases below expect this income account to be refused as inactive.
    int64_t inactive = account("110102", "중지", "income", 0);
    struct Case {
        json body;
        std::string text;
    } cases[] = {
        {{{"account_id", income_}, {"amount", 1}}, "donation_date required"},
        {{{"donation_date", "2024-13-01"}, {"date", "2024-01-01"}, {"amount", 1}}, "donation_date must be YYYY-MM-DD"},
        {{{"date", "bad"}}, "date must be YYYY-MM-DD"},
        {{{"date", "2024-03-05"}, {"amount", 1}}, "account_id required"},
        {{{"date", "2024-03-05"}, {"account_id", 12.5}, {"amount", 1}}, "account_id required"},
        {{{"date", "2024-03-05"}, {"item_id", "x"}, {"amount", 1}}, "account_id required"},
        {{{"date", "2024-03-05"}, {"account_id", income_}}, "amount must be greater than 0"},
        {{{"date", "2024-03-05"}, {"account_id", income_}, {"amount", 0}}, "amount must be greater than 0"},
        {{{"date", "2024-03-05"}, {"account_id", income_}, {"amount", -5}}, "amount must be greater than 0"},
        {{{"date", "2024-03-05"}, {"account_id", income_}, {"amount", "NaN"}}, "amount must be greater than 0"},
        {{{"date", "2024-03-05"}, {"account_id", income_}, {"amount", "inf"}}, "amount must be greater than 0"},
        {{{"date", "2024-03-05"}, {"account_id", income_}, {"amount", "1e999"}}, "amount must be greater than 0"},
        {{{"date", "2024-03-05"}, {"account_id", inactive}, {"amount", 1}},
         "invalid or inactive income account_id: " + std::to_string(inactive)},
        {{{"date", "2024-03-05"}, {"account_id", expense_}, {"amount", 1}},
         "invalid or inactive income account_id: " + std::to_string(expense_)},
        {{{"date", "2024-03-05"}, {"account_id", 9999}, {"amount", 1}}, "invalid or inactive income account_id: 9999"},
        {{{"date", "2024-03-05"}, {"account_id", income_}, {"amount", 1}, {"member_id", 777}},
         "Query returned no rows"},
    };
    // The whole database is compared after every refusal. A route that wrote and then failed would
    // show up here as well as in in_transaction().
    json before = snapshot();
    for (const Case& c : cases) {
        EXPECT_EQ(err("POST", "/api/donations", nullptr, c.body), c.text) << c.body.dump();
        EXPECT_FALSE(db().in_transaction());
    }
    EXPECT_EQ(snapshot(), before);
}

// The 0 amount passed to offering() is replaced by the extra fields. A time suffix on the date is
// cut to the day, thousands separators are dropped, and a null account_id falls back to item_id.
TEST_F(Offerings, AcceptedFieldForms) {
    int64_t a =
        offering("2024-03-05T09:30:00", 0, {{"amount", "1,250,000"}, {"account_id", nullptr}, {"item_id", income_}});
    json row =
        sql("SELECT donation_date, amount, account_id, payment_method, worship_service, memo FROM donations "
            "WHERE id=?",
            {a})[0];
    // With no payment_method given, the stored method is "cash", and the absent worship_service
    // and memo stay null.
    EXPECT_EQ(row, (json{{"donation_date", "2024-03-05"},
                         {"amount", 1250000.0},
                         {"account_id", income_},
                         {"payment_method", "cash"},
                         {"worship_service", nullptr},
                         {"memo", nullptr}}));
    // An account_id given as a digit string is accepted the same as a number.
    json r = ok("POST", "/api/donations", nullptr,
                {{"date", "2024-03-06"}, {"account_id", std::to_string(income_)}, {"amount", 3}});
    EXPECT_EQ(r["message"], "Donation created");
    expect_in_step();
}

// Only a blank donor name is replaced by the member's name. An ASCII space plus U+3000 counts as
// blank. A non-blank name is kept even with an inactive member, and a blank name without a member
// is stored unchanged.
TEST_F(Offerings, GiverFromTheMemberOnlyForABlankName) {
    int64_t kim = member("김철수");
    int64_t gone = member("박영희", std::nullopt, 0);
    int64_t a = offering("2024-01-01", 1, {{"donor_name", " \u3000"}, {"member_id", kim}});
    int64_t b = offering("2024-01-01", 1, {{"donor_name", "박 집사"}, {"member_id", gone}});
    int64_t c = offering("2024-01-01", 1, {{"donor_name", "  "}});
    json rows = sql("SELECT id, donor_name FROM donations ORDER BY id");
    EXPECT_EQ(rows[0]["donor_name"], "김철수");
    EXPECT_EQ(rows[1]["donor_name"], "박 집사");
    EXPECT_EQ(rows[2]["donor_name"], "  ");
    EXPECT_EQ(sql("SELECT description FROM journal_entries WHERE reference_id=?", {a})[0]["description"],
              "Donation income - 김철수");
    (void)b, (void)c;
    // With no name given, an inactive member fails the lookup as if unknown.
    EXPECT_EQ(err("POST", "/api/donations", nullptr,
                  {{"date", "2024-01-01"}, {"account_id", income_}, {"amount", 1}, {"member_id", gone}}),
              "Query returned no rows");
}

// A missing record is reported before any body check. On update, an absent amount gets "amount
// required", unlike create. A non-numeric id fails while the path is parsed, with the integer
// parser's text.
TEST_F(Offerings, UpdateValidatesInsideTheTransactionAndChangesNothing) {
    int64_t a = offering("2024-01-10", 100);
    json before = snapshot();
    std::string path = "/api/donations/" + std::to_string(a);
    struct Case {
        std::string path;
        json body;
        std::string text;
    } cases[] = {
        {"/api/donations/999", {{"date", "2024-01-01"}}, "Donation not found"},
        {path, {{"account_id", income_}, {"amount", 1}}, "donation_date required"},
        {path, {{"date", "2024-01-01"}, {"amount", 1}}, "account_id required"},
        {path, {{"date", "2024-01-01"}, {"account_id", income_}}, "amount required"},
        {path, {{"date", "2024-01-01"}, {"account_id", income_}, {"amount", "NaN"}}, "amount must be greater than 0"},
        {path, {{"date", "2024-01-01"}, {"account_id", income_}, {"amount", 0}}, "amount must be greater than 0"},
        {path,
         {{"date", "2024-01-01"}, {"account_id", expense_}, {"amount", 1}},
         "invalid or inactive income account_id: " + std::to_string(expense_)},
        {"/api/donations/abc", {}, "invalid digit found in string"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(err("PUT", c.path, nullptr, c.body), c.text) << c.body.dump();
        EXPECT_FALSE(db().in_transaction());
    }
    EXPECT_EQ(err("DELETE", "/api/donations/999"), "Donation not found");
    EXPECT_EQ(snapshot(), before);
}

// The entry number has the form YYYYMMDD-NNNN. An update that keeps the day keeps the number.
TEST_F(Offerings, UpdateKeepsTheEntryNumberUnlessTheDayChanges) {
    int64_t a = offering("2024-01-10", 100);
    offering("2024-02-01", 1);
    auto number = [&] {
        return sql("SELECT entry_number FROM journal_entries WHERE reference_id=? AND reference_type='donation'",
                   {a})[0]["entry_number"];
    };
    EXPECT_EQ(number(), "20240110-0001");
    std::string path = "/api/donations/" + std::to_string(a);
    json body = {{"date", "2024-01-10"}, {"account_id", income_}, {"amount", 300}, {"payment_method", "card"}};
    EXPECT_EQ(ok("PUT", path, nullptr, body), (json{{"id", a}, {"message", "Donation updated"}}));
    EXPECT_EQ(number(), "20240110-0001");
    body["date"] = "2024-02-01";
    ok("PUT", path, nullptr, body);
    // Moving to 02-01 renumbers under that day, after the offering already there.
    EXPECT_EQ(number(), "20240201-0002");
    json lines =
        sql("SELECT a.account_code FROM journal_details d JOIN account_structure a ON a.id=d.account_id "
            "JOIN donations x ON x.journal_id=d.journal_id WHERE x.id=? ORDER BY line_order",
            {a});
    // A card payment puts AUTO_CARD_RECEIVABLE on the first line and the income account on the
    // second.
    EXPECT_EQ(lines[0]["account_code"], "AUTO_CARD_RECEIVABLE");
    EXPECT_EQ(lines[1]["account_code"], "110101");
    expect_in_step();
}

TEST_F(Offerings, FailureHalfwayLeavesNothingBehind) {
    offering("2024-01-01", 100);
    // The earlier offering paid cash, so the card counter account does not exist yet and must
    // vanish with the rollback.
    json before = snapshot();
    // The cash-book step fails after the entry, the offering and a new counter
    // account were written.
    ASSERT_TRUE(db().exec("CREATE TRIGGER no_cash BEFORE INSERT ON cash_book BEGIN "
                          "SELECT RAISE(ABORT, 'cash book is closed'); END")
                    .ok());
    // The trigger's message reaches the caller unchanged.
    EXPECT_EQ(err("POST", "/api/donations", nullptr,
                  {{"date", "2023-01-01"}, {"account_id", income_}, {"amount", 5}, {"payment_method", "card"}}),
              "cash book is closed");
    EXPECT_FALSE(db().in_transaction());
    EXPECT_EQ(snapshot(), before);
    // Once the trigger is dropped, the earlier books must still be consistent.
    ASSERT_TRUE(db().exec("DROP TRIGGER no_cash").ok());
    expect_in_step();
}

TEST_F(Offerings, JournalRemovedBehindTheProgramsBackRefusesTheUpdate) {
    int64_t a = offering("2024-01-01", 100);
    offering("2024-01-02", 50);
    // Removes the entry but leaves the donation pointing at it.
    ASSERT_TRUE(db().run("DELETE FROM journal_entries WHERE reference_id=? AND reference_type='donation'", {a}).ok());
    json before = snapshot();
    // The update is refused before the donation or the cash book is touched.
    EXPECT_EQ(err("PUT", "/api/donations/" + std::to_string(a), nullptr,
                  {{"date", "2023-12-01"}, {"account_id", income_}, {"amount", 7}}),
              "Journal not found");
    EXPECT_FALSE(db().in_transaction());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Offerings, InactiveCounterAccountIsRefusedByTheJournal) {
    offering("2024-01-01", 100);
    // AUTO_CASH was created by the first cash offering and is the counter account of every later
    // cash offering.
    int64_t cash = db().one_i64("SELECT id FROM account_structure WHERE account_code='AUTO_CASH'").value();
    ASSERT_TRUE(db().run("UPDATE account_structure SET is_active=0 WHERE id=?", {cash}).ok());
    json before = snapshot();
    // The refusal comes from the journal's own account check, so the message lacks the word
    // "income".
    EXPECT_EQ(err("POST", "/api/donations", nullptr, {{"date", "2024-01-02"}, {"account_id", income_}, {"amount", 1}}),
              "invalid or inactive account_id: " + std::to_string(cash));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Offerings, ImportedRecordWithoutEntryGetsOneWhenChanged) {
    offering("2024-01-01", 100);
    // Written without a journal entry or a cash-book row.
    ASSERT_TRUE(db().run("INSERT INTO donations (donation_date, donor_name, account_id, amount) "
                         "VALUES ('2024-01-05', '옛 기록', ?, 40)",
                         {income_})
                    .ok());
    int64_t old = db().last_insert_rowid();
    ok("PUT", "/api/donations/" + std::to_string(old), nullptr,
       {{"date", "2024-01-05"}, {"account_id", income_}, {"amount", 40}, {"donor_name", "옛 기록"}});
    expect_in_step();
    // Updating the imported record creates its entry and row: 100+40=140.
    EXPECT_EQ(sql("SELECT balance FROM cash_book WHERE reference_id=?", {old})[0]["balance"], 140.0);
    // Deleting it now removes its entry too.
    ok("DELETE", "/api/donations/" + std::to_string(old));
    // Only the first offering's entry remains.
    EXPECT_EQ(count("journal_entries"), 1);
    expect_in_step();
}

TEST_F(Offerings, DeleteRemovesRecordEntryLinesAndRow) {
    int64_t a = offering("2024-01-01", 100);
    int64_t b = offering("2024-01-02", 50);
    EXPECT_EQ(ok("DELETE", "/api/donations/" + std::to_string(a)), (json{{"message", "Donation deleted"}}));
    EXPECT_EQ(count("donations"), 1);
    EXPECT_EQ(count("journal_entries"), 1);
    EXPECT_EQ(count("journal_details"), 2);
    settle();
    // The later offering's balance is recomputed without the deleted 100.
    EXPECT_EQ(sql("SELECT balance FROM cash_book WHERE reference_id=?", {b})[0]["balance"], 50.0);
}

TEST_F(Offerings, ListsPageNewestFirstWithTheirRowShape) {
    int64_t kim = member("김철수");
    for (int d = 1; d <= 6; ++d) offering("2024-04-0" + std::to_string(d), d, {{"member_id", kim}});
    int64_t same_day = offering("2024-04-06", 7, {{"worship_service", "주일 1부"}, {"memo", "메모"}});
    json range = {{"start_date", "2024-04-01"}, {"end_date", "2024-04-30"}};
    json all = ok("GET", "/api/donations", range);
    ASSERT_EQ(all.size(), 7u);
    // Within a day, the list runs newest id first.
    EXPECT_EQ(all[0]["id"], same_day);  // highest id first within a day
    // item_name repeats account_name. With no member, member_name falls back to the donor name.
    EXPECT_EQ(all[0], (json{{"account_code", "110101"},
                            {"account_id", income_},
                            {"account_name", "주일헌금"},
                            {"amount", 7.0},
                            {"date", "2024-04-06"},
                            {"donation_date", "2024-04-06"},
                            {"donor_name", "홍길동"},
                            {"id", same_day},
                            {"item_name", "주일헌금"},
                            {"member_id", nullptr},
                            {"member_name", "홍길동"},
                            {"memo", "메모"},
                            {"payment_method", "cash"},
                            {"worship_service", "주일 1부"}}));
    struct Page {
        json limit, offset;
        size_t size;
        size_t first;
    } pages[] = {{0, nullptr, 1, 0}, {99999, nullptr, 7, 0}, {2, -3, 2, 0}, {2, 2, 2, 2}, {nullptr, 5, 7, 0}};
    for (const Page& p : pages) {
        json q = range;
        if (!p.limit.is_null()) q["limit"] = p.limit;
        if (!p.offset.is_null()) q["offset"] = p.offset;
        json got = ok("GET", "/api/donations", q);
        ASSERT_EQ(got.size(), p.size) << q.dump();
        EXPECT_EQ(got[0]["id"], all[p.first]["id"]) << q.dump();
    }
    json mine = range;
    mine["member_id"] = kim;
    EXPECT_EQ(ok("GET", "/api/donations", mine).size(), 6u);
    EXPECT_EQ(ok("GET", "/api/donations/count", mine)["count"], 6);
    mine["limit"] = 1;
    // The by-member route ignores limit and returns all six.
    EXPECT_EQ(ok("GET", "/api/donations/by-member/" + std::to_string(kim), mine).size(), 6u);
    EXPECT_EQ(err("GET", "/api/donations/by-member/abc"), "invalid digit found in string");

    // A removed account and a missing method.
    ASSERT_TRUE(db().run("UPDATE donations SET account_id=4242, payment_method=NULL WHERE id=?", {same_day}).ok());
    json first = ok("GET", "/api/donations", range)[0];
    EXPECT_TRUE(first["account_name"].is_null() && first["account_code"].is_null() && first["item_name"].is_null());
    EXPECT_EQ(first["payment_method"], "cash");
}

// A list and its count read one period and one filter, so that they agree on
// every request; the expense and cash-book lists, which have no filter, too.
TEST_F(Offerings, EachListAgreesWithItsCount) {
    ClockPin pin{"2024-04-15 12:00:00"};
    int64_t kim = member("김");
    // The days straddle the year and month boundaries around 2024-04-15, so the default periods
    // include some rows and exclude others.
    for (const char* day : {"2023-12-31", "2024-01-01", "2024-03-31", "2024-04-01", "2024-04-15", "2024-04-16"}) {
        offering(day, 1, {{"member_id", kim}});
        offering(day, 2);
        expense(day, 3);
    }
    // The cases cover the defaults, reversed dates, a slash date and a time suffix, a member
    // filter, a member id as a string, and a non-numeric member id with a limit.
    const json cases[] = {
        nullptr,  // the default periods: this year, and this month for the cash book
        {{"start_date", "2024-04-15"}, {"end_date", "2023-12-31"}},
        {{"start_date", "2024/01/01"}, {"end_date", "2024-04-01T09:00:00"}},
        {{"start_date", "2023-01-01"}, {"end_date", "2024-12-31"}, {"member_id", kim}},
        {{"member_id", std::to_string(kim)}},
        {{"member_id", "김"}, {"limit", 1}},
    };
    for (const json& params : cases) {
        for (const char* list : {"/api/donations", "/api/expenses", "/api/cashbook"}) {
            json unpaged = params;
            // Counts ignore limit, so the list is fetched without it for comparison.
            if (unpaged.is_object()) unpaged.erase("limit");
            EXPECT_EQ(ok("GET", std::string(list) + "/count", params)["count"], ok("GET", list, unpaged).size())
                << list << " " << params.dump();
        }
        // The by-member route must agree with the count filtered to the same member.
        json mine = params.is_object() ? params : json::object();
        mine["member_id"] = kim;
        EXPECT_EQ(ok("GET", "/api/donations/count", mine)["count"],
                  ok("GET", "/api/donations/by-member/" + std::to_string(kim), params).size())
            << params.dump();
    }
}

// Only active income accounts with no active child are offered. 120000 has an active child and is
// left out. 130000's only child is inactive, so it is offered itself.
TEST_F(Offerings, EntryFormOffersActiveLeafIncomeAccounts) {
    int64_t parent = account("120000", "감사헌금", "income");
    int64_t child = account("120101", "추수감사", "income", 1, parent);
    account("120102", "중지된 항목", "income", 0, parent);
    int64_t lonely = account("130000", "빈 항", "income");
    account("130101", "중지된 자식", "income", 0, lonely);
    offering("2024-01-01", 1);  // creates AUTO_CASH, an asset: never offered
    json items = ok("GET", "/api/donations/items");
    EXPECT_EQ(items, (json::array({{{"code", "110101"}, {"id", income_}, {"name", "주일헌금"}},
                                   {{"code", "120101"}, {"id", child}, {"name", "추수감사"}},
                                   {{"code", "130000"}, {"id", lonely}, {"name", "빈 항"}}})));
    EXPECT_EQ(ok("GET", "/api/expenses/items"),
              (json::array({{{"code", "510101"}, {"id", expense_}, {"name", "식비"}}})));
}

}  // namespace
}  // namespace selvane::testing
