// Chart of accounts through the request channel: numbering, create, change,
// delete and list.
#include <string>
#include <vector>

#include "api/fields.h"
#include "store/queries.h"
#include "support/app_support.h"

namespace selvane::testing {
namespace {

// Describes one account_structure row seeded straight into the table, not through the API. A
// parent of 0 is stored as SQL NULL, and active goes into is_active as given.
struct Acc {
    int64_t id;
    const char* code;
    const char* type;
    int level;
    int64_t parent;  // 0: none
    int active;
};

class Accounts : public AppFixture {
protected:
    // Inserts with the account name "n" followed by the code and an empty gwan_code. hang_code and
    // mok_code are left to the table, so seeded rows never carry real slices. ASSERT_TRUE here
    // returns only from this helper, so a failed insert shows up as a failure while the test keeps
    // running.
    void add(const Acc& a) {
        // The ternary lets a level-1 row have no parent. Only a non-zero parent is bound as a
        // number.
        auto r = db().run(
            "INSERT INTO account_structure (id, account_code, account_name, account_type, gwan_code, level, "
            "parent_id, is_active) VALUES (?,?,?,?,'',?,?,?)",
            {a.id, std::string(a.code), std::string("n") + a.code, std::string(a.type), int64_t(a.level),
             a.parent ? SqlValue(a.parent) : sql_null(), int64_t(a.active)});
        ASSERT_TRUE(r.ok()) << r.text();
    }
    // Returns the first row of SELECT * as JSON. When the query fails or no row has that id, it
    // returns a null JSON, so a check on a deleted id compares against null instead of throwing.
    json row(int64_t id) {
        auto r = qs(db(), "SELECT * FROM account_structure WHERE id=?", {id});
        EXPECT_TRUE(r.ok()) << r.text();
        return r.ok() && !r->empty() ? (*r)[0] : json();
    }
    // Lists accounts through the request channel, with optional query parameters, and keeps the
    // codes in the order the endpoint returns them. Callers check that order exactly.
    std::vector<std::string> listed_codes(json params = nullptr) {
        std::vector<std::string> out;
        for (const json& a : ok("GET", "/api/accounts", params)) out.push_back(a["account_code"]);
        return out;
    }
};

// Each case empties the table, seeds its own rows, then asks next-code. No case sees another
// case's rows, even though ids repeat.
TEST_F(Accounts, NextCodeNumbering) {
    struct Case {
        const char* name;
        std::vector<Acc> rows;
        json params;
        std::string expect;  // a code, or "!" followed by the error text
    };
    // Worked traces: the highest level-1 code 300000 is inactive but still counts, giving 30+1 and
    // "310000". Code 990000 gives 99+1=100, so "100" plus "0000" makes a seven-character code.
    // Under parent 110100 the children 110107 (inactive) and 110102 give the highest 07, so the
    // result is "110108". With parent AUTO_CASH, its first two characters "AU" take "01" and "00",
    // giving "AU0100".
    const std::vector<Case> cases = {
        {"empty table, defaults", {}, nullptr, "010000"},
        {"level 1 counts inactive, no gap filling",
         {{1, "100000", "income", 1, 0, 1}, {2, "200000", "income", 1, 0, 1}, {3, "300000", "income", 1, 0, 0}},
         {{"level", 1}},
         "310000"},
        // 관 codes of both types share one code space, so both types count.
        {"level 1 counts both types (income)",
         {{1, "100000", "income", 1, 0, 1}, {2, "500000", "expense", 1, 0, 1}},
         {{"account_type", "income"}},
         "510000"},
        {"level 1 counts both types (expense)",
         {{1, "100000", "income", 1, 0, 1}, {2, "500000", "expense", 1, 0, 1}},
         {{"account_type", "expense"}},
         "510000"},
        {"first expense 관 of a fresh chart",
         {{1, "010000", "income", 1, 0, 1}},
         {{"account_type", "expense"}},
         "020000"},
        {"empty type", {{1, "100000", "income", 1, 0, 1}}, {{"account_type", ""}}, "110000"},
        {"level 1 passes over a code another level holds",
         {{1, "010000", "income", 1, 0, 1}, {2, "020000", "income", 2, 1, 1}},
         {{"level", 1}},
         "030000"},
        {"level 2 passes over a code under another parent",
         {{1, "110000", "income", 1, 0, 1}, {2, "120000", "income", 1, 0, 1}, {3, "110100", "income", 2, 2, 1}},
         {{"level", 2}, {"parent_id", 1}},
         "110200"},
        {"level 3 passes over a taken code",
         {{2, "110100", "income", 2, 0, 1}, {5, "110101", "expense", 1, 0, 1}},
         {{"level", 3}, {"parent_id", 2}},
         "110102"},
        {"level 2 after the highest child, gap kept",
         {{1, "110000", "income", 1, 0, 1}, {2, "110100", "income", 2, 1, 1}, {3, "110300", "income", 2, 1, 0}},
         {{"level", 2}, {"parent_id", 1}},
         "110400"},
        {"level 2 ignores children of another level",
         {{1, "110000", "income", 1, 0, 1}, {2, "119900", "income", 3, 1, 1}},
         {{"level", "2"}, {"parent_id", "1"}},
         "110100"},
        {"level 3 without children",
         {{1, "110000", "income", 1, 0, 1}, {2, "110100", "income", 2, 1, 1}},
         {{"level", 3}, {"parent_id", 2}},
         "110101"},
        {"level 3 after the highest child",
         {{2, "110100", "income", 2, 0, 1}, {5, "110107", "income", 3, 2, 0}, {6, "110102", "income", 3, 2, 1}},
         {{"level", 3}, {"parent_id", 2}},
         "110108"},
        {"parent with a non-numeric code",
         {{7, "AUTO_CASH", "asset", 1, 0, 1}},
         {{"level", 2}, {"parent_id", 7}},
         "AU0100"},
        {"hundredth level-1 account", {{1, "990000", "income", 1, 0, 1}}, nullptr, "1000000"},
        {"level 2 without parent", {}, {{"level", 2}}, "!parent_id is required"},
        {"level 3 without parent", {}, {{"level", 3}}, "!parent_id is required"},
        {"level 0", {}, {{"level", 0}}, "!invalid account level"},
        {"level 4 with parent",
         {{1, "110000", "income", 1, 0, 1}},
         {{"level", 4}, {"parent_id", 1}},
         "!invalid account level"},
        {"negative level", {}, {{"level", -1}}, "!invalid account level"},
        {"unknown parent", {}, {{"level", 2}, {"parent_id", 99}}, "!Query returned no rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first keeps seeded ids from colliding with the previous case's rows.
        ASSERT_TRUE(db().exec("DELETE FROM account_structure").ok());
        for (const Acc& a : c.rows) add(a);
        // A leading '!' marks a refusal. err returns the error text, which is compared with the
        // rest of the string.
        if (c.expect[0] == '!') {
            EXPECT_EQ(err("GET", "/api/accounts/next-code", c.params), c.expect.substr(1));
        } else {
            // A successful answer is exactly one key, next_code, with nothing else beside it.
            EXPECT_EQ(ok("GET", "/api/accounts/next-code", c.params), json({{"next_code", c.expect}}));
        }
    }
}

TEST_F(Accounts, CreateGeneratesCodeAndSlices) {
    // The table is empty and no type or code is given, so the first 관 is "010000". The reply
    // carries the new code, id and message together.
    json g = ok("POST", "/api/accounts", nullptr, {{"level", 1}, {"account_name", "헌금"}});
    EXPECT_EQ(g["account_code"], "010000");
    EXPECT_EQ(g["message"], "Account created");
    // The level-2 code keeps the parent's first two characters and takes serial 01: "01" + "01" +
    // "00".
    json h = ok("POST", "/api/accounts", nullptr, {{"level", 2}, {"parent_id", g["id"]}, {"account_name", "주일헌금"}});
    EXPECT_EQ(h["account_code"], "010100");
    // No level is sent, so the default level 3 applies under h, giving "010101". The string "4"
    // for sort_order is stored as the integer 4, and the absent account_name is stored as empty
    // text.
    json m = ok("POST", "/api/accounts", nullptr, {{"parent_id", h["id"]}, {"description", "x"}, {"sort_order", "4"}});
    EXPECT_EQ(m["account_code"], "010101");

    json r = row(m["id"]);
    // The generated code "010101" is cut into three two-character slices, each in its own column.
    EXPECT_EQ(r["gwan_code"], "01");
    EXPECT_EQ(r["hang_code"], "01");
    EXPECT_EQ(r["mok_code"], "01");
    EXPECT_EQ(r["level"], 3);
    EXPECT_EQ(r["parent_id"], h["id"]);
    // No type was sent, so the stored type is income.
    EXPECT_EQ(r["account_type"], "income");
    EXPECT_EQ(r["account_name"], "");
    EXPECT_EQ(r["sort_order"], 4);
    EXPECT_EQ(r["description"], "x");
    EXPECT_EQ(r["is_active"], 1);

    json first = row(g["id"]);
    // g was created without sort_order or description, so it gets 0 and NULL.
    EXPECT_EQ(first["sort_order"], 0);
    EXPECT_TRUE(first["description"].is_null());
}

TEST_F(Accounts, CreateWithGivenCode) {
    struct Case {
        json body;
        const char* gwan;
        json hang, mok;
    };
    const std::vector<Case> cases = {
        {{{"level", 1}, {"account_code", "55"}}, "55", nullptr, nullptr},
        {{{"level", 1}, {"account_code", 7}}, "7", nullptr, nullptr},
        {{{"level", 1}, {"account_code", "1234"}}, "12", "34", nullptr},
        {{{"level", 1}, {"account_code", "123456"}}, "12", "34", "56"},
        {{{"level", 1}, {"account_code", "가나다라마바사"}}, "가나", "다라", "마바"},
    };
    // The table is not cleared between cases. Every case adds one more level-1 account, so the
    // codes must all differ. A code shorter than six characters leaves the later slices NULL, and
    // extra characters past the third pair are dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.dump());
        json res = ok("POST", "/api/accounts", nullptr, c.body);
        EXPECT_EQ(res["account_code"], s(c.body, "account_code").value());
        json r = row(res["id"]);
        EXPECT_EQ(r["gwan_code"], c.gwan);
        EXPECT_EQ(r["hang_code"], c.hang);
        EXPECT_EQ(r["mok_code"], c.mok);
    }
    // A child of a parent with a multi-byte code is cut by character.
    json parent = ok("GET", "/api/accounts", {{"account_type", "income"}});
    // kor stays 0 if the code is not found, and the next-code calls then fail with an
    // unknown-parent error.
    int64_t kor = 0;
    for (const json& a : parent)
        if (a["account_code"] == "가나다라마바사") kor = a["id"];
    // The parent has no children, so serial 01 follows the first two characters, counted as
    // characters rather than bytes. Level 3 takes the first four characters "가나다라" and adds "01".
    EXPECT_EQ(ok("GET", "/api/accounts/next-code", {{"level", 2}, {"parent_id", kor}})["next_code"], "가나0100");
    EXPECT_EQ(ok("GET", "/api/accounts/next-code", {{"level", 3}, {"parent_id", kor}})["next_code"], "가나다라01");
}

TEST_F(Accounts, CreateRefusals) {
    // Seeds both types so the refusals and the numbering below see a shared code space. The
    // highest 관 is 50, held by the expense row.
    add({1, "500000", "expense", 1, 0, 1});
    add({2, "400000", "income", 1, 0, 1});
    struct Case {
        json body;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{"level", 3}, {"account_code", "990101"}}, "parent_id is required"},
        {{{"account_code", "990101"}}, "parent_id is required"},  // level defaults to 3
        {{{"level", 5}, {"account_code", "990101"}}, "invalid account level"},
        {{{"level", 2}, {"parent_id", 42}}, "Query returned no rows"},
        // a given code that the other type holds is refused: both share one code space
        {{{"level", 1}, {"account_code", "500000"}}, "UNIQUE constraint failed: account_structure.account_code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.dump());
        EXPECT_EQ(err("POST", "/api/accounts", nullptr, c.body), c.error);
    }
    // Every refused create above left no row behind.
    EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM account_structure").value(), 2);
    // The next 관 number counts both types: 51, which is free: created.
    EXPECT_EQ(ok("POST", "/api/accounts", nullptr, {{"level", 1}})["account_code"], "510000");
    // Now 51 is the highest, so an expense 관 takes 52, not a number counted among expense rows
    // alone.
    EXPECT_EQ(ok("POST", "/api/accounts", nullptr, {{"level", 1}, {"account_type", "expense"}})["account_code"],
              "520000");
}

TEST_F(Accounts, UpdateSetsCodeAndNameKeepsOthers) {
    add({1, "110000", "income", 1, 0, 1});
    add({2, "110100", "income", 2, 1, 1});
    // Gives the child a sort order, a description and slices directly, so the checks below can
    // show that a parent update does not touch them.
    ASSERT_TRUE(db().run("UPDATE account_structure SET sort_order=3, description='d', gwan_code='11', hang_code='01' "
                         "WHERE id=2")
                    .ok());

    // Only a message comes back. The row is read again to see what changed.
    EXPECT_EQ(ok("PUT", "/api/accounts/1", nullptr, {{"account_code", "120000"}, {"account_name", "새 관"}}),
              json({{"message", "Account updated"}}));
    json parent = row(1), child = row(2);
    EXPECT_EQ(parent["account_code"], "120000");
    EXPECT_EQ(parent["account_name"], "새 관");
    EXPECT_EQ(parent["gwan_code"], "");  // slices are never recomputed
    EXPECT_EQ(child["account_code"], "110100");
    // Changing the parent's code does not cascade: the child's code and its hang slice stay as
    // they were.
    EXPECT_EQ(child["hang_code"], "01");

    // sort_order and description absent or null: kept; given: changed.
    ok("PUT", "/api/accounts/2", nullptr, {{"account_code", "110100"}, {"description", nullptr}});
    // sort_order was absent and description was null, so both keep their earlier values.
    EXPECT_EQ(row(2)["sort_order"], 3);
    EXPECT_EQ(row(2)["description"], "d");
    // account_name was absent and is overwritten with empty text, unlike sort_order and
    // description.
    EXPECT_EQ(row(2)["account_name"], "");
    ok("PUT", "/api/accounts/2", nullptr, {{"account_code", "110100"}, {"sort_order", 9}, {"description", ""}});
    EXPECT_EQ(row(2)["sort_order"], 9);
    EXPECT_EQ(row(2)["description"], "");

    // Without a code the code becomes empty; a second such change collides.
    ok("PUT", "/api/accounts/2", nullptr, json::object());
    // An empty body sets the code to empty text.
    EXPECT_EQ(row(2)["account_code"], "");
    // Row 1 would also get an empty code, which collides with row 2's empty code under the unique
    // constraint on account_code.
    EXPECT_EQ(err("PUT", "/api/accounts/1", nullptr, json::object()),
              "UNIQUE constraint failed: account_structure.account_code");

    // No row has id 777, yet the same success message comes back.
    EXPECT_EQ(ok("PUT", "/api/accounts/777", nullptr, {{"account_code", "x"}})["message"], "Account updated");
    // The id segment is parsed as an integer, and the parse error's text is returned as the error.
    EXPECT_EQ(err("PUT", "/api/accounts/abc", nullptr, json::object()), "invalid digit found in string");
}

TEST_F(Accounts, DeleteOutcomes) {
    add({1, "110000", "income", 1, 0, 1});
    add({2, "110100", "income", 2, 1, 1});
    add({3, "120000", "income", 1, 0, 1});
    add({4, "120100", "income", 2, 3, 0});
    add({5, "120200", "income", 2, 3, 0});
    add({6, "130000", "income", 1, 0, 1});
    // Row 6 gets a donation, row 7 an expense, and row 8 a journal line and a budget. Rows 4 and 5
    // are inactive children of row 3.
    add({7, "050000", "expense", 1, 0, 1});  // below the income 관: both types share the numbering
    add({8, "140000", "income", 1, 0, 1});
    ASSERT_TRUE(db().exec("INSERT INTO donations (donation_date, account_id, amount) VALUES ('2025-01-05', 6, 1000);"
                          "INSERT INTO expenses (expense_date, account_id, amount, description) "
                          "VALUES ('2025-01-05', 7, 500, 'e');"
                          "INSERT INTO journal_details (journal_id, account_id, debit_amount) VALUES (1, 8, 10);"
                          "INSERT INTO budget_plan (account_id, budget_year, planned_amount) VALUES (8, 2025, 1);")
                    .ok());
    struct Case {
        int64_t id;
        std::string expect;  // status, or "!" and the error
        int64_t rows_after;  // rows with this id after the call
    };
    // Order matters: 1 is refused while 2 still exists, and 2 is deleted later. The nonexistent id
    // 999 still reports "deleted".
    const std::vector<Case> cases = {
        {1, "!하위 항목이 1개 존재하여 삭제할 수 없습니다", 1},
        {3, "!하위 항목이 2개 존재하여 삭제할 수 없습니다", 1},  // inactive children count too
        {6, "deactivated", 1},
        {7, "deactivated", 1},
        {8, "deleted", 0},  // journal lines and budgets do not keep an account
        {2, "deleted", 0},
        {999, "deleted", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::string path = "/api/accounts/" + std::to_string(c.id);
        // A refusal goes through err and compares the text after '!'. Success is exactly a status
        // object.
        if (c.expect[0] == '!') EXPECT_EQ(err("DELETE", path), c.expect.substr(1));
        else EXPECT_EQ(ok("DELETE", path), json({{"status", c.expect}}));
        // A refused or deactivated account keeps its row (1), while a deleted one leaves 0.
        EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM account_structure WHERE id=?", {c.id}).value(), c.rows_after);
    }
    EXPECT_EQ(row(1)["is_active"], 1);
    // Deactivation keeps the row and its code and sets is_active to 0.
    EXPECT_EQ(row(6)["is_active"], 0);
    EXPECT_EQ(row(6)["account_code"], "130000");
    // A deactivated account leaves the list but keeps its place in numbering.
    EXPECT_EQ(listed_codes(), (std::vector<std::string>{"110000", "120000"}));
    // Row 8's 140000 was deleted. The highest remaining level-1 code is the inactive 130000, so
    // 13+1 gives "140000" again.
    EXPECT_EQ(ok("GET", "/api/accounts/next-code", {{"level", 1}})["next_code"], "140000");
}

TEST_F(Accounts, ListOrderFilterAndShape) {
    add({1, "200000", "income", 1, 0, 1});
    add({2, "100000", "income", 1, 0, 1});
    add({3, "500000", "expense", 1, 0, 1});
    add({4, "300000", "income", 1, 0, 0});
    add({5, "AUTO_CASH", "asset", 1, 0, 1});
    // The negative sort order puts 200000 ahead of 100000 within income, so the order is not by
    // code.
    ASSERT_TRUE(db().run("UPDATE account_structure SET sort_order=-1 WHERE id=1").ok());

    // The expected order is asset, expense, then income by type, then by sort order. The inactive
    // 300000 is left out.
    EXPECT_EQ(listed_codes(), (std::vector<std::string>{"AUTO_CASH", "500000", "200000", "100000"}));
    EXPECT_EQ(listed_codes({{"account_type", "income"}}), (std::vector<std::string>{"200000", "100000"}));
    // An empty account_type filter returns all four active accounts of every type.
    EXPECT_EQ(listed_codes({{"account_type", ""}}).size(), 4u);  // empty filter means none

    json first = ok("GET", "/api/accounts", {{"account_type", "expense"}})[0];
    // A listed account has exactly these eight keys. Slices and is_active are not included, and a
    // level-1 parent_id is null.
    EXPECT_EQ(first, json({{"id", 3},
                           {"account_code", "500000"},
                           {"account_name", "n500000"},
                           {"account_type", "expense"},
                           {"description", nullptr},
                           {"level", 1},
                           {"parent_id", nullptr},
                           {"sort_order", 0}}));
}

}  // namespace
}  // namespace selvane::testing
