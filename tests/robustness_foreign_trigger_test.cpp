// Books carrying a trigger the program never made, one that silently skips or
// undoes a write: every writer notices that its row was not written, answers
// an error instead of its success reply, and leaves nothing half-written.
#include "support/books_support.h"
#include "support/robustness_support.h"

namespace selvane::testing {
namespace {

// The fixture is the books fixture unchanged; it exists only to name this group of tests.
class ForeignTrigger : public BooksFixture {};

TEST_F(ForeignTrigger, EveryWriterRefusesToReportAWriteThatDidNotHappen) {
    // The setup gives the donor a 2025 receipt and gives income_ a 2025 budget. A later POST for
    // that member or account therefore takes the update path, and one for other or expense_ takes
    // the insert path.
    const int64_t donor = member("김신자");
    const int64_t other = member("이믿음");
    const int64_t offering_id = offering("2025-03-02", 10000);
    const int64_t entry_id = sql("SELECT journal_id FROM donations WHERE id=?", {offering_id})[0]["journal_id"];
    ok("POST", "/api/tax-receipts", nullptr, {{"member_id", donor}, {"tax_year", 2025}, {"total_amount", 10000}});
    ok("POST", "/api/budgets", nullptr, {{"account_id", income_}, {"budget_year", 2025}, {"planned_amount", 5}});
    const std::string id = std::to_string(offering_id);
    const json offering_body = {
        {"donation_date", "2025-03-09"}, {"account_id", income_}, {"amount", 20000}, {"donor_name", "홍길동"}};
    const json lines = json::array({json{{"account_id", expense_}, {"debit_amount", 5000}},
                                    json{{"account_id", income_}, {"credit_amount", 5000}}});
    // In a BEFORE trigger, RAISE(IGNORE) drops the current row's change without any error. Only
    // the program's own check can notice that nothing was written.
    auto skip = [](const char* when, const char* table) {
        return std::string("CREATE TRIGGER foreign_skip ") + when + " ON " + table + " BEGIN SELECT RAISE(IGNORE); END";
    };
    // One case uses an AFTER INSERT trigger that deletes the row it just saw written, so the
    // insert happens and then vanishes. Every trigger is named foreign_skip, so one DROP removes
    // whichever was made.
    struct Case {
        std::string trigger;
        const char* table;  // named in the error
        std::string method, path;
        json body;
        bool settings_first = false;  // the church settings are stored before the trigger comes
    } cases[] = {
        {skip("BEFORE INSERT", "donations"), "donations", "POST", "/api/donations", offering_body},
        {"CREATE TRIGGER foreign_skip AFTER INSERT ON donations BEGIN DELETE FROM donations WHERE id=NEW.id; END",
         "donations", "POST", "/api/donations", offering_body},
        {skip("BEFORE INSERT", "journal_entries"), "journal_entries", "POST", "/api/donations", offering_body},
        {skip("BEFORE INSERT", "journal_details"), "journal_details", "POST", "/api/donations", offering_body},
        {skip("BEFORE UPDATE", "journal_entries"), "journal_entries", "POST", "/api/donations", offering_body},
        {skip("BEFORE INSERT", "cash_book"), "cash_book", "POST", "/api/donations", offering_body},
        {skip("BEFORE INSERT", "account_structure"),
         "account_structure",
         "POST",
         "/api/donations",
         {{"donation_date", "2025-03-09"}, {"account_id", income_}, {"amount", 500}, {"payment_method", "card"}}},
        {skip("BEFORE INSERT", "expenses"),
         "expenses",
         "POST",
         "/api/expenses",
         {{"expense_date", "2025-03-10"}, {"account_id", expense_}, {"amount", 3000}, {"description", "간식"}}},
        {skip("BEFORE UPDATE", "donations"), "donations", "PUT", "/api/donations/" + id, offering_body},
        {skip("BEFORE UPDATE", "journal_entries"), "journal_entries", "PUT", "/api/donations/" + id, offering_body},
        {skip("BEFORE INSERT", "cash_book"), "cash_book", "PUT", "/api/donations/" + id, offering_body},
        {skip("BEFORE DELETE", "donations"), "donations", "DELETE", "/api/donations/" + id, nullptr},
        {skip("BEFORE INSERT", "journal_details"),
         "journal_details",
         "POST",
         "/api/journal",
         {{"entry_date", "2025-03-11"}, {"entries", lines}}},
        {skip("BEFORE UPDATE", "journal_entries"),
         "journal_entries",
         "PUT",
         "/api/journal/" + std::to_string(entry_id) + "/review",
         {{"is_approved", false}}},
        {skip("BEFORE INSERT", "donation_receipts"),
         "donation_receipts",
         "POST",
         "/api/tax-receipts",
         {{"member_id", other}, {"tax_year", 2025}, {"total_amount", 1}}},
        {skip("BEFORE UPDATE", "donation_receipts"),
         "donation_receipts",
         "POST",
         "/api/tax-receipts",
         {{"member_id", donor}, {"tax_year", 2025}, {"total_amount", 2}}},
        {skip("BEFORE INSERT", "budget_plan"),
         "budget_plan",
         "POST",
         "/api/budgets",
         {{"account_id", expense_}, {"budget_year", 2025}, {"planned_amount", 7}}},
        {skip("BEFORE UPDATE", "budget_plan"),
         "budget_plan",
         "POST",
         "/api/budgets",
         {{"account_id", income_}, {"budget_year", 2025}, {"planned_amount", 7}}},
        {skip("BEFORE INSERT", "members"), "members", "POST", "/api/members", {{"name", "박새롬"}}},
        {skip("BEFORE UPDATE", "members"),
         "members",
         "PUT",
         "/api/members/" + std::to_string(donor),
         {{"name", "김새이름"}}},
        {skip("BEFORE UPDATE", "members"), "members", "DELETE", "/api/members/" + std::to_string(donor), nullptr},
        {skip("BEFORE INSERT", "account_structure"),
         "account_structure",
         "POST",
         "/api/accounts",
         {{"account_type", "income"}, {"level", 1}, {"account_name", "새 관"}}},
        {skip("BEFORE UPDATE", "account_structure"),
         "account_structure",
         "PUT",
         "/api/accounts/" + std::to_string(income_),
         {{"account_code", "110101"}, {"account_name", "주일 헌금"}}},
        {skip("BEFORE INSERT", "church_settings"),
         "church_settings",
         "PUT",
         "/api/settings/church",
         {{"name", "새빛교회"}}},
        {skip("BEFORE UPDATE", "church_settings"),
         "church_settings",
         "PUT",
         "/api/settings/church",
         {{"name", "새빛교회"}},
         true},
    };
    // The cases run one after another on the same books, so each must leave them as it found them.
    for (const Case& c : cases) {
        const std::string what = c.method + " " + c.path + " with " + c.trigger;
        // Storing the settings first makes the PUT update an existing row, so the BEFORE UPDATE
        // trigger gets a row to skip.
        if (c.settings_first) ok("PUT", "/api/settings/church", nullptr, {{"name", "옛교회"}});
        ASSERT_TRUE(db().exec(c.trigger).ok()) << what;
        // The snapshot is taken after the trigger exists and before the request is sent.
        const std::string before = robust::dump_tables(db());
        auto r = call(c.method, c.path, nullptr, c.body);
        if (r.ok()) ADD_FAILURE() << what << " answered " << r.value();
        else EXPECT_EQ(r.text(), std::string("no row was written to ") + c.table) << what;
        // An equal dump shows that the writes made before the skipped one were undone as well.
        EXPECT_EQ(robust::dump_tables(db()), before) << what;
        // The trigger is dropped so the next case starts without it.
        ASSERT_TRUE(db().exec("DROP TRIGGER foreign_skip").ok()) << what;
    }
    expect_in_step();
}

// A change or removal of an id that names no row still answers as before:
// only a row that is there and stays unchanged is an error.
TEST_F(ForeignTrigger, MissingRowsKeepTheirReplies) {
    struct Case {
        std::string method, path;
        json body;
        json reply;  // the part of the reply that must stay
    } cases[] = {
        {"PUT", "/api/members/9999", {{"name", "없음"}}, {{"message", "Member updated"}}},
        {"DELETE", "/api/members/9999", nullptr, {{"message", "Member deleted"}}},
        {"PUT", "/api/accounts/9999", {{"account_code", "990000"}}, {{"message", "Account updated"}}},
        {"DELETE", "/api/accounts/9999", nullptr, {{"status", "deleted"}}},
        {"PUT", "/api/journal/9999/review", {{"is_approved", true}}, {{"message", "Journal reviewed"}}},
        {"DELETE", "/api/budgets/9999", nullptr, {{"message", "Budget deleted"}}},
    };
    // Every update and delete on these four tables would be skipped. The ids below name no row,
    // though, so no trigger ever fires, and the program cannot treat the missing row as a skipped
    // write.
    for (const char* table : {"members", "account_structure", "journal_entries", "budget_plan"}) {
        ASSERT_TRUE(db().exec(std::string("CREATE TRIGGER skip_") + table + "_update BEFORE UPDATE ON " + table +
                              " BEGIN SELECT RAISE(IGNORE); END; CREATE TRIGGER skip_" + table +
                              "_delete BEFORE DELETE ON " + table + " BEGIN SELECT RAISE(IGNORE); END")
                        .ok());
    }
    for (const Case& c : cases) {
        // ok requires success. Only the keys listed in reply are compared, so other fields may
        // vary.
        json r = ok(c.method, c.path, nullptr, c.body);
        for (const auto& [key, value] : c.reply.items()) EXPECT_EQ(r[key], value) << c.method << " " << c.path;
    }
}

}  // namespace
}  // namespace selvane::testing
