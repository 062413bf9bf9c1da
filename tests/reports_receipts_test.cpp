/*
 * Tests the tax-receipt routes against receipt rows written straight into donation_receipts, then
 * checks each route reply and the stored rows. The routes covered are the next-serial lookup, the
 * save route and the yearly summary, plus the repair of receipt numbers that runs when the books
 * are opened. Serials are checked to be taken past every used number of the year, voided ones
 * included, and a member's own receipt of the year is reused rather than duplicated. Typed numbers
 * are normalised or refused, and a refused save must leave the table as it was. ClockPin fixes the
 * current day wherever a default year or issue date depends on it.
 */
#include <limits>

#include "main/app.h"
#include "support/reports_support.h"
#include "main/open_books.h"
#include "store/schema.h"

namespace selvane::testing {
namespace {

// Fixture helpers that fill in the usual request defaults, so each test states only the fields it
// is about.
class ReceiptsTest : public ReportsFixture {
protected:
    // Inserts through SQL rather than the routes, so a test can store numbers in forms the routes
    // would refuse or rewrite, such as "0003" or "2024--5". The total is 0 and the issue date is
    // fixed. The returned value is used as the row id.
    int64_t receipt(const std::string& number, int64_t member_id, int64_t year = 2024,
                    const std::string& status = "issued") {
        return sql(
            "INSERT INTO donation_receipts(receipt_number,member_id,tax_year,total_amount,issue_date,status) "
            "VALUES(?,?,?,0,'2024-12-31',?)",
            {number, member_id, year, status});
    }
    std::string number_of(int64_t id) {
        return db().one_text("SELECT receipt_number FROM donation_receipts WHERE id=?", {id}).value();
    }
    // Returns the whole next-serial reply so tests can compare every field, including "reused" and
    // "next_serial".
    json next(json params) { return ok("GET", "/api/tax-receipts/next-serial", params); }
    std::string next_number(int64_t year = 2024) { return next({{"year", year}})["next_number"]; }
    json save(json body) {
        body["tax_year"] = body.value("tax_year", json(2024));
        if (!body.contains("total_amount")) body["total_amount"] = 1000;
        return ok("POST", "/api/tax-receipts", nullptr, body);
    }
    // Same defaults as save, but expects the route to fail and returns its error text.
    std::string refused(json body) {
        body["tax_year"] = body.value("tax_year", json(2024));
        if (!body.contains("total_amount")) body["total_amount"] = 1000;
        return err("POST", "/api/tax-receipts", nullptr, body);
    }
};

// An empty register gives serial 1, padded to four digits. Without a year param, the year comes
// from the pinned clock. The final count shows that asking for a serial inserts nothing.
TEST_F(ReceiptsTest, EmptyRegisterStartsAtOne) {
    EXPECT_EQ(next({{"year", 2024}}), json({{"year", 2024},
                                            {"next_serial", 1},
                                            {"next_number", "2024-0001"},
                                            {"receipt_number", "2024-0001"},
                                            {"reused", false}}));
    for (const PinnedDay& day : kPinnedDays) {
        ClockPin pin{day.now};
        EXPECT_EQ(next(nullptr)["year"], day.year) << day.now;
    }
    EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM donation_receipts").value(), 0);
}

TEST_F(ReceiptsTest, VoidNumbersStayBlocked) {
    receipt("2024-0009", 1);
    receipt("2024-0010", 2, 2024, "void");
    receipt("2023-0050", 3, 2023);
    EXPECT_EQ(next_number(), "2024-0011");
    EXPECT_EQ(next({{"year", 2024}})["next_serial"], 11);
    EXPECT_EQ(refused({{"member_id", 7}, {"receipt_number", "10"}}), "이미 사용 중인 일련번호입니다: 2024-0010");
    // The voided member gets a new receipt with a new number.
    json again = save({{"member_id", 2}});
    EXPECT_EQ(again["reused"], false);
    EXPECT_EQ(again["receipt_number"], "2024-0011");
}

// Member 5 already holds 2024-0003, so the lookup returns that number with next_serial null and
// reused true. A member_id sent as the string "5" is accepted. The save then updates that row:
// "1,500" is stored as 1500, while other members still get 0004.
TEST_F(ReceiptsTest, MemberKeepsTheirReceiptOfTheYear) {
    const int64_t own = receipt("2024-0003", 5);
    EXPECT_EQ(next({{"year", 2024}, {"member_id", "5"}}), json({{"year", 2024},
                                                                {"next_serial", nullptr},
                                                                {"next_number", "2024-0003"},
                                                                {"receipt_number", "2024-0003"},
                                                                {"reused", true}}));
    json r = save({{"member_id", 5}, {"total_amount", "1,500"}, {"issue_date", "2025-01-10"}, {"memo", "m1"}});
    EXPECT_EQ(
        r, json({{"id", own}, {"receipt_number", "2024-0003"}, {"reused", true}, {"message", "Tax receipt reused"}}));
    EXPECT_EQ(next_number(), "2024-0004");
    EXPECT_EQ(db().one_f64("SELECT total_amount FROM donation_receipts WHERE id=?", {own}).value(), 1500.0);

    // Its own number passes the duplicate check; a save without memo keeps it.
    r = save({{"member_id", 5}, {"receipt_number", "2024-0003"}, {"amount", 7}});
    EXPECT_EQ(r["receipt_number"], "2024-0003");
    EXPECT_EQ(db().one_text("SELECT memo FROM donation_receipts WHERE id=?", {own}).value(), "m1");
    EXPECT_EQ(db().one_f64("SELECT total_amount FROM donation_receipts WHERE id=?", {own}).value(), 1000.0);

    // A typed number moves the receipt to it.
    r = save({{"member_id", 5}, {"receipt_number", 21}});
    EXPECT_EQ(r["receipt_number"], "2024-0021");
    EXPECT_EQ(r["id"], own);
    EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM donation_receipts").value(), 1);
}

// "0003" lacks the year prefix, so a lookup for its member rewrites it to the next free serial.
// The highest is 0004, so it becomes 2024-0005, and this happens even on a GET route.
TEST_F(ReceiptsTest, ReadingTheMembersReceiptRepairsItsNumber) {
    receipt("2024-0004", 1);
    const int64_t own = receipt("0003", 5);
    json r = next({{"year", 2024}, {"member_id", 5}});
    EXPECT_EQ(r["next_number"], "2024-0005");
    EXPECT_EQ(r["reused"], true);
    EXPECT_EQ(number_of(own), "2024-0005");
}

// A bare number gets the year prefix and is padded to at least four digits, so "7" becomes
// 2024-0007 while 12345 keeps five digits. With a prefix, the digits after the dash are padded,
// and white space around them is dropped. A tail that is not all digits, as in "12A" or "12-3", is
// stored as typed.
TEST_F(ReceiptsTest, TypedNumbers) {
    struct Case {
        json typed;
        std::string stored;
    } cases[] = {
        {"7", "2024-0007"},
        {"00012", "2024-0012"},
        {"12345", "2024-12345"},
        {"2024-8", "2024-0008"},
        {"2024- 13", "2024-0013"},
        {"  2024-0014\t", "2024-0014"},
        {"2024-12A", "2024-12A"},
        {"2024-12-3", "2024-12-3"},
        {15, "2024-0015"},
        {"\xE3\x80\x80"
         "16",
         "2024-0016"},
        // Every Unicode white space counts, as everywhere else: em space, thin space, medium math space.
        {"\xE2\x80\x83"
         "17\xE2\x81\x9F",
         "2024-0017"},
        {"2024-\xE2\x80\x89"
         "18",
         "2024-0018"},
    };
    // Each case saves for a fresh member, so no case reuses an earlier case's receipt.
    int64_t member_id = 100;
    for (const Case& c : cases) {
        json r = save({{"member_id", ++member_id}, {"receipt_number", c.typed}});
        EXPECT_EQ(r["receipt_number"], c.stored) << c.typed.dump();
        EXPECT_EQ(r["message"], "Tax receipt created");
        EXPECT_EQ(number_of(r["id"]), c.stored);
    }
}

// Blank or white-space-only text, and JSON values that are neither text nor an integer (7.5, null,
// true, an array), fall back to the next serial. That serial starts at 42 after the seeded 41. The
// "2024-00" prefix holds while the serial stays two digits, here 42 to 48.
TEST_F(ReceiptsTest, BlankOrOtherTypesMeanAutomaticNumbering) {
    receipt("2024-0041", 1);
    const json automatic[] = {"   ", "", "\xE2\x80\x83", 7.5, nullptr, true, json::array()};
    int64_t member_id = 100;
    int64_t serial = 42;
    for (const json& typed : automatic) {
        json r = save({{"member_id", ++member_id}, {"receipt_number", typed}});
        EXPECT_EQ(r["receipt_number"], "2024-00" + std::to_string(serial++)) << typed.dump();
    }
}

// Refusals cover a zero serial, a prefix other than "2024-" (including signs and a two-digit
// year), empty digits after the prefix, and overflow. The parser's own text is passed through for
// the last two. "2024-009" normalises to 2024-0009, which is taken. The final count shows that no
// refusal inserted a row.
TEST_F(ReceiptsTest, TypedNumberRefusals) {
    receipt("2024-0009", 1);
    const std::string form = "일련번호는 과세연도와 같은 2024- 형식이어야 합니다";
    struct Case {
        json typed;
        std::string error;
    } cases[] = {
        {"0", "일련번호는 1 이상이어야 합니다"},
        {"2024-0000", "일련번호는 1 이상이어야 합니다"},
        {"2023-0007", form},
        {"+7", form},
        {"-7", form},
        {"24-7", form},
        {"2024-", "cannot parse integer from empty string"},
        {"2024-   ", "cannot parse integer from empty string"},
        {"99999999999999999999", "number too large to fit in target type"},
        {"2024-99999999999999999999", "number too large to fit in target type"},
        {"9", "이미 사용 중인 일련번호입니다: 2024-0009"},
        {"2024-009", "이미 사용 중인 일련번호입니다: 2024-0009"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refused({{"member_id", 5}, {"receipt_number", c.typed}}), c.error) << c.typed.dump();
    EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM donation_receipts").value(), 1);
}

// Member 5's "0003" would be repaired during the save, but both refusals leave it as "0003", so
// the repair is undone together with the refused save. The last save succeeds and keeps the
// repair: 0004 is the highest, so the result is 2024-0005.
TEST_F(ReceiptsTest, RefusedSaveUndoesTheRepairItStarted) {
    const int64_t own = receipt("0003", 5);
    receipt("2024-0004", 6);
    EXPECT_EQ(refused({{"member_id", 5}, {"receipt_number", "2024-0004"}}), "이미 사용 중인 일련번호입니다: 2024-0004");
    EXPECT_EQ(number_of(own), "0003");
    EXPECT_EQ(refused({{"member_id", 5}, {"receipt_number", "2023-1"}}),
              "일련번호는 과세연도와 같은 2024- 형식이어야 합니다");
    EXPECT_EQ(number_of(own), "0003");
    // Without a typed number the repair is kept.
    EXPECT_EQ(save({{"member_id", 5}})["receipt_number"], "2024-0005");
}

// Only leading digits after "2024-" count as a serial. "7B" counts as 7, giving 0008, and "- 12"
// counts as 12. "--5" and "A1" count as nothing, so with no other rows the next serial is 0001.
// Past 9999 the number grows to five digits. The table is cleared per case, and a save for member
// 99 must get the same number the lookup reported.
TEST_F(ReceiptsTest, SerialArithmetic) {
    struct Case {
        std::vector<std::string> stored;
        std::string next;
    } cases[] = {
        {{"2024-7B"}, "2024-0008"},  {{"2024-9999"}, "2024-10000"},           {{"2024-10000"}, "2024-10001"},
        {{"2024--5"}, "2024-0001"},  {{"2024--5", "2024-0002"}, "2024-0003"}, {{"2024-A1"}, "2024-0001"},
        {{"2024- 12"}, "2024-0013"},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM donation_receipts");
        int64_t m = 1;
        for (const std::string& n : c.stored) receipt(n, m++);
        EXPECT_EQ(next_number(), c.next) << c.stored[0];
        EXPECT_EQ(save({{"member_id", 99}})["receipt_number"], c.next) << c.stored[0];
    }
}

// A stored serial at the int64 maximum, or too large to parse, leaves no next serial. Both the
// lookup and the save fail with the same text, and no row is added.
TEST_F(ReceiptsTest, NoSerialLeftIsAnErrorNotAWrap) {
    for (const char* stored : {"2024-9223372036854775807", "2024-99999999999999999999"}) {
        sql("DELETE FROM donation_receipts");
        receipt(stored, 1);
        EXPECT_EQ(err("GET", "/api/tax-receipts/next-serial", {{"year", 2024}}), "no receipt serial left for 2024");
        EXPECT_EQ(refused({{"member_id", 2}}), "no receipt serial left for 2024");
        EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM donation_receipts").value(), 1);
    }
}

// A member_id that is not a number counts as missing. An amount that parses to infinity, such as
// "1e999", is refused as not finite. When only "amount" is sent, the error names "amount".
TEST_F(ReceiptsTest, SaveInputErrors) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        json body;
        std::string error;
    } cases[] = {
        {{{"total_amount", 5}}, "member_id required"},
        {{{"member_id", "abc"}, {"total_amount", 5}}, "member_id required"},
        {{{"member_id", 1}}, "total_amount required"},
        {{{"member_id", 1}, {"total_amount", "many"}}, "total_amount required"},
        {{{"member_id", 1}, {"total_amount", "1e999"}}, "total_amount must be a finite number"},
        {{{"member_id", 1}, {"total_amount", inf}}, "total_amount must be a finite number"},
        {{{"member_id", 1}, {"amount", "-inf"}}, "amount must be a finite number"},
    };
    for (const Case& c : cases) EXPECT_EQ(err("POST", "/api/tax-receipts", nullptr, c.body), c.error) << c.body.dump();
    EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM donation_receipts").value(), 0);
}

// Without tax_year, the year comes from the pinned clock and issue_date defaults to today. Status
// defaults to issued and memo to null. The "amount" text "2,000" becomes the total, and the string
// member_id "3" is stored as 3.
TEST_F(ReceiptsTest, NewReceiptDefaults) {
    for (const PinnedDay& day : kPinnedDays) {
        SCOPED_TRACE(day.now);
        ClockPin pin{day.now};
        json r = ok("POST", "/api/tax-receipts", nullptr, {{"member_id", "3"}, {"amount", "2,000"}});
        EXPECT_EQ(r["receipt_number"], std::to_string(day.year) + "-0001");
        auto row = qs(db(),
                      "SELECT tax_year,member_id,total_amount,issue_date,status,memo FROM donation_receipts "
                      "WHERE id=?",
                      {r["id"].get<int64_t>()});
        ASSERT_TRUE(row.ok());
        EXPECT_EQ(row.value()[0], json({{"tax_year", day.year},
                                        {"member_id", 3},
                                        {"total_amount", 2000.0},
                                        {"issue_date", day.today},
                                        {"status", "issued"},
                                        {"memo", nullptr}}));
    }
}

// Member 5's 2024 offerings are 100, the 12-31 18:00 one of 20, 400 marked not deductible and 5
// marked NULL. The expected count of 3 and total of 125 (100+20+5) show that NULL counts as
// deductible, 0 does not, and a time on the last day still falls in the year. The 2025 offering
// and member 6 are excluded. A member with no offerings still gets a float total.
TEST_F(ReceiptsTest, SummaryOfDeductibleOfferings) {
    const int64_t a = account("110101", "십일조", "income");
    donation("2024-01-01", a, 100, 5);
    donation("2024-12-31 18:00", a, 20, 5);
    donation("2025-01-01", a, 1000, 5);
    donation("2024-06-01", a, 3000, 6);
    sql("UPDATE donations SET is_tax_deductible=0 WHERE id=?", {donation("2024-03-01", a, 400, 5)});
    sql("UPDATE donations SET is_tax_deductible=NULL WHERE id=?", {donation("2024-03-02", a, 5, 5)});
    EXPECT_EQ(ok("GET", "/api/tax-receipts/summary", {{"year", "2024"}, {"member_id", 5}}),
              json({{"member_id", 5}, {"year", 2024}, {"donation_count", 3}, {"total_amount", 125.0}}));
    json none = ok("GET", "/api/tax-receipts/summary", {{"year", 2024}, {"member_id", 77}});
    EXPECT_EQ(none["donation_count"], 0);
    EXPECT_TRUE(none["total_amount"].is_number_float());
    EXPECT_EQ(err("GET", "/api/tax-receipts/summary", {{"year", 2024}}), "member_id required");
    ClockPin pin{"2024-12-31 23:59:59"};
    EXPECT_EQ(ok("GET", "/api/tax-receipts/summary", {{"member_id", 5}}),
              json({{"member_id", 5}, {"year", 2024}, {"donation_count", 3}, {"total_amount", 125.0}}));
}

// A separate suite name for the tests of the repair done when the books are opened.
class ReceiptRepairTest : public ReceiptsTest {};

// Reopening rewrites each number lacking its own "year-" prefix to the next serial of its tax
// year. "24-3" lacks "2024-", so it becomes 2024-0008 after 0007, and "0012" becomes 0009, its own
// digits ignored. The 2023 row gets 2023-0001, and the year-0 row is left alone. The second reopen
// shows that the repair changes nothing once applied.
TEST_F(ReceiptRepairTest, OpeningGivesNumbersWithoutTheirYearTheNextSerials) {
    const int64_t a = receipt("2024-0007", 1);
    const int64_t b = receipt("24-3", 2);
    const int64_t c = receipt("0012", 3);
    const int64_t d = receipt("0099", 4, 2023);
    const int64_t zero = receipt("oops", 5, 0);
    reopen();
    EXPECT_EQ(number_of(a), "2024-0007");
    EXPECT_EQ(number_of(b), "2024-0008");
    EXPECT_EQ(number_of(c), "2024-0009");
    EXPECT_EQ(number_of(d), "2023-0001");
    EXPECT_EQ(number_of(zero), "oops");
    reopen();  // nothing left to change
    EXPECT_EQ(number_of(c), "2024-0009");
}

// The 2024 row "y" would be given 2024-0001, which the 2025 row already holds, so the repair hits
// the unique constraint. app_.reset() releases the app first so open_books can open the file
// itself. Reading the raw file afterwards shows "x" still unchanged, so the 2023 row's rewrite was
// rolled back too.
TEST_F(ReceiptRepairTest, AFailedRepairLeavesTheFileAsItWas) {
    const int64_t first = receipt("x", 1, 2023);
    receipt("y", 2, 2024);
    receipt("2024-0001", 3, 2025);  // blocks the number 2024 would get
    app_.reset();
    const std::string path = (root_ / kDbFileName).string();
    auto opened = open_books(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.text(), "UNIQUE constraint failed: donation_receipts.receipt_number");
    auto raw = Db::open(path);
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(raw.value()->one_text("SELECT receipt_number FROM donation_receipts WHERE id=?", {first}).value(), "x");
}

}  // namespace
}  // namespace selvane::testing
