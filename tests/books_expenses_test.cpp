/*
 * Checks the expense routes. It covers how vendor_name, description and memo fall back on one
 * another, and the journal text built from the result. It checks the validation messages, with
 * nothing written after any refusal. It checks that update and delete keep the journal and cash
 * book in step, including for a record imported without an entry. It also checks the list row
 * shape and paging, and that the count ignores paging.
 */
#include "support/books_support.h"

namespace selvane::testing {
namespace {

class Expenses : public BooksFixture {};

// A missing vendor_name takes department, but an empty one is kept and blocks it. A missing
// description takes memo, then vendor_name. An empty description or an empty memo falls to
// vendor_name. Text is not trimmed, and a numeric vendor becomes its decimal text.
TEST_F(Expenses, PayeeAndDescriptionFallbacks) {
    struct Case {
        json fields;
        json vendor, description, memo;
    } cases[] = {
        {{{"department", "교육부"}}, "교육부", "교육부", nullptr},
        {json::object(), "", "", nullptr},
        {{{"vendor_name", ""}, {"department", "교육부"}}, "", "", nullptr},
        {{{"vendor_name", "마트"}, {"memo", "간식비"}}, "마트", "간식비", "간식비"},
        {{{"vendor_name", "마트"}, {"description", ""}, {"memo", "간식비"}}, "마트", "마트", "간식비"},
        {{{"vendor_name", "마트"}, {"memo", ""}}, "마트", "마트", ""},
        {{{"description", " 전기 "}, {"memo", "x"}}, "", " 전기 ", "x"},
        {{{"vendor_name", 42}}, "42", "42", nullptr},
    };
    // Every case writes a fresh expense, so each check reads only its own row and entry.
    for (const Case& c : cases) {
        json body = {{"expense_date", "2024-02-01"}, {"account_id", expense_}, {"amount", 10}};
        body.update(c.fields);
        int64_t id = ok("POST", "/api/expenses", nullptr, body)["id"];
        json row =
            sql("SELECT e.vendor_name, e.description, e.memo, j.description AS entry FROM expenses e "
                "JOIN journal_entries j ON j.id=e.journal_id WHERE e.id=?",
                {id})[0];
        EXPECT_EQ(row["vendor_name"], c.vendor) << c.fields.dump();
        EXPECT_EQ(row["description"], c.description) << c.fields.dump();
        EXPECT_EQ(row["memo"], c.memo) << c.fields.dump();
        // The journal text is always "Expense - " followed by the stored description.
        EXPECT_EQ(row["entry"], "Expense - " + c.description.get<std::string>());
    }
    expect_in_step();
}

// expense_date is judged before the date alias, and a day that does not exist, like 02-30, is
// refused. item_id stands in for account_id. An income account is refused for an expense. PUT and
// DELETE report a missing record before checking the body.
TEST_F(Expenses, ValidationTextsAndNothingWritten) {
    int64_t id = expense("2024-01-01", 100);
    std::string path = "/api/expenses/" + std::to_string(id);
    struct Case {
        std::string method, path;
        json body;
        std::string text;
    } cases[] = {
        {"POST", "/api/expenses", {{"account_id", expense_}, {"amount", 1}}, "expense_date required"},
        {"POST", "/api/expenses", {{"expense_date", "2024-02-30"}}, "expense_date must be YYYY-MM-DD"},
        {"POST", "/api/expenses", {{"date", "2024/02/01"}}, "date must be YYYY-MM-DD"},
        {"POST", "/api/expenses", {{"date", "2024-02-01"}, {"amount", 1}}, "account_id required"},
        {"POST", "/api/expenses", {{"date", "2024-02-01"}, {"item_id", expense_}}, "amount must be greater than 0"},
        {"POST",
         "/api/expenses",
         {{"date", "2024-02-01"}, {"item_id", expense_}, {"amount", -1}},
         "amount must be greater than 0"},
        {"POST",
         "/api/expenses",
         {{"date", "2024-02-01"}, {"item_id", expense_}, {"amount", "nan"}},
         "amount must be greater than 0"},
        {"POST",
         "/api/expenses",
         {{"date", "2024-02-01"}, {"account_id", income_}, {"amount", 1}},
         "invalid or inactive expense account_id: " + std::to_string(income_)},
        {"PUT", "/api/expenses/999", {}, "Expense not found"},
        {"PUT", path, {{"date", "2024-02-01"}, {"account_id", expense_}}, "amount required"},
        {"PUT",
         path,
         {{"date", "2024-02-01"}, {"account_id", expense_}, {"amount", "-Infinity"}},
         "amount must be greater than 0"},
        {"DELETE", "/api/expenses/999", nullptr, "Expense not found"},
    };
    json before = snapshot();
    for (const Case& c : cases) {
        EXPECT_EQ(err(c.method, c.path, nullptr, c.body), c.text) << c.method << " " << c.body.dump();
        EXPECT_FALSE(db().in_transaction());
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Expenses, UpdateAndDeleteKeepTheBooksInStep) {
    offering("2024-01-01", 1000);
    int64_t a = expense("2024-03-01", 100, {{"payment_method", "card"}});
    expense("2024-03-05", 10);
    // The date moves earlier, so the cash book is recomputed from 01-15.
    json r = ok("PUT", "/api/expenses/" + std::to_string(a), nullptr,
                {{"date", "2024-01-15"}, {"account_id", expense_}, {"amount", 200}, {"department", "관리부"}});
    EXPECT_EQ(r, (json{{"id", a}, {"message", "Expense updated"}}));
    expect_in_step();
    json row = sql("SELECT vendor_name, description, payment_method FROM expenses WHERE id=?", {a})[0];
    // department fills vendor_name and description. The omitted payment_method returns to "cash"
    // instead of keeping "card".
    EXPECT_EQ(row, (json{{"vendor_name", "관리부"}, {"description", "관리부"}, {"payment_method", "cash"}}));
    EXPECT_EQ(ok("DELETE", "/api/expenses/" + std::to_string(a)), (json{{"message", "Expense deleted"}}));
    expect_in_step();
    // The offering's and the 03-05 expense's entries remain.
    EXPECT_EQ(count("journal_entries"), 2);

    // Written without a journal entry. The update below must create one and keep the books
    // consistent.
    ASSERT_TRUE(db().run("INSERT INTO expenses (expense_date, account_id, amount, description) "
                         "VALUES ('2023-12-31', ?, 5, '옛 지출')",
                         {expense_})
                    .ok());
    int64_t old = db().last_insert_rowid();
    ok("PUT", "/api/expenses/" + std::to_string(old), nullptr,
       {{"date", "2023-12-31"}, {"account_id", expense_}, {"amount", 5}, {"description", "옛 지출"}});
    expect_in_step();
}

TEST_F(Expenses, MissingEntryRefusesTheUpdate) {
    int64_t a = expense("2024-03-01", 100);
    // Removes every entry, so the expense's journal link points at nothing.
    ASSERT_TRUE(db().run("DELETE FROM journal_entries").ok());
    json before = snapshot();
    EXPECT_EQ(err("PUT", "/api/expenses/" + std::to_string(a), nullptr,
                  {{"date", "2024-03-01"}, {"account_id", expense_}, {"amount", 1}}),
              "Journal not found");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Expenses, ListAndCount) {
    for (int d = 1; d <= 4; ++d) expense("2024-05-0" + std::to_string(d), d, {{"vendor_name", "v"}});
    // member_id does not filter expenses, so all four rows still come back.
    json range = {{"start_date", "2024-05-01"}, {"end_date", "2024-05-31"}, {"member_id", 3}};
    json all = ok("GET", "/api/expenses", range);
    ASSERT_EQ(all.size(), 4u);
    // Newest first, so row 0 is 05-04. department repeats vendor_name, and item_name repeats
    // account_name.
    EXPECT_EQ(all[0], (json{{"account_code", "510101"},
                            {"account_id", expense_},
                            {"account_name", "식비"},
                            {"amount", 4.0},
                            {"date", "2024-05-04"},
                            {"department", "v"},
                            {"description", "간식"},
                            {"expense_date", "2024-05-04"},
                            {"id", all[0]["id"]},
                            {"item_name", "식비"},
                            {"memo", nullptr},
                            {"payment_method", "cash"},
                            {"vendor_name", "v"}}));
    range["limit"] = 2;
    range["offset"] = 1;
    json page = ok("GET", "/api/expenses", range);
    ASSERT_EQ(page.size(), 2u);
    // Offset 1 skips 05-04, so the page starts at 05-03.
    EXPECT_EQ(page[0]["date"], "2024-05-03");
    // The count ignores limit and offset.
    EXPECT_EQ(ok("GET", "/api/expenses/count", range)["count"], 4);
}

}  // namespace
}  // namespace selvane::testing
