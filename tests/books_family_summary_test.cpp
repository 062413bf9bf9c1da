/*
 * Checks the per-family offering summary. Offerings by members are grouped under the family head's
 * name, and other offerings under the donor name. Each group lists its totals per account, and the
 * expected rows are sorted by family name (the empty name first) and, inside a family, by account
 * name.
 */
#include "support/books_support.h"

namespace selvane::testing {
namespace {

class FamilySummary : public BooksFixture {};

TEST_F(FamilySummary, GroupsByFamilyNameAndAccountName) {
    int64_t thanks = account("110102", "감사헌금", "income");
    int64_t head = member("김가장");
    int64_t spouse = member("이배우", head);
    int64_t single = member("최독신");
    int64_t other_head = member("김가장");  // a second head with the same name
    int64_t gone = member("박탈퇴", std::nullopt, 0);
    (void)gone;
    // Expected 김가장 group, traced: the head's 100, the spouse's 50 and the second head's 7 give 157
    // over three offerings on 주일헌금. The spouse's 30 on 감사헌금 brings it to 187 over four. Donor
    // names given beside a member id play no part.
    offering("2024-01-05", 100, {{"member_id", head}});
    offering("2024-01-06", 50, {{"member_id", spouse}, {"donor_name", "이배우"}});
    offering("2024-01-07", 30, {{"member_id", spouse}, {"account_id", thanks}, {"donor_name", "x"}});
    offering("2024-01-08", 7, {{"member_id", other_head}, {"donor_name", "y"}});
    offering("2024-01-09", 3, {{"member_id", single}, {"donor_name", "z"}});
    offering("2024-01-10", 2, {{"donor_name", "손님"}});
    // An empty donor name stays empty and forms its own group named "", unlike a NULL name, which
    // becomes 익명.
    offering("2024-01-11", 1, {{"donor_name", ""}});
    offering("2023-12-31", 999, {{"donor_name", "지난해"}});
    // A member deactivated after giving still counts under the name; a missing
    // donor name falls back to 익명; a removed account to "".
    int64_t g = offering("2024-01-12", 4, {{"donor_name", "w"}});
    ASSERT_TRUE(db().run("UPDATE donations SET member_id=?, donor_name=NULL WHERE id=?",
                         {db().one_i64("SELECT id FROM members WHERE name='박탈퇴'").value(), g})
                    .ok());
    int64_t anon = offering("2024-01-12", 6, {{"donor_name", "w"}});
    ASSERT_TRUE(db().run("UPDATE donations SET donor_name=NULL, account_id=9999 WHERE id=?", {anon}).ok());

    // The dates are given end before start, yet the 2024 rows are found and the 2023-12-31
    // offering of 999 is left out.
    json got = ok("GET", "/api/donations/member-summary", {{"start_date", "2024-12-31"}, {"end_date", "2024-01-01"}});
    auto fam = [](const char* name, json accounts, double total, int count) {
        return json{{"family_name", name}, {"donations", accounts}, {"total_amount", total}, {"donation_count", count}};
    };
    auto acc = [](const char* name, double total, int count) {
        return json{{"account_name", name}, {"total", total}, {"count", count}};
    };
    json want = json::array({
        fam("", json::array({acc("주일헌금", 1, 1)}), 1, 1),
        fam("김가장", json::array({acc("감사헌금", 30, 1), acc("주일헌금", 157, 3)}), 187, 4),
        fam("박탈퇴", json::array({acc("주일헌금", 4, 1)}), 4, 1),
        fam("손님", json::array({acc("주일헌금", 2, 1)}), 2, 1),
        fam("익명", json::array({acc("", 6, 1)}), 6, 1),
        fam("최독신", json::array({acc("주일헌금", 3, 1)}), 3, 1),
    });
    EXPECT_EQ(got, want);
    // A range with no offerings yields an empty array.
    EXPECT_EQ(ok("GET", "/api/donations/member-summary", {{"start_date", "2020-01-01"}, {"end_date", "2020-12-31"}}),
              json::array());
}

}  // namespace
}  // namespace selvane::testing
