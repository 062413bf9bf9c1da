// What offerings and expenses share: the check of the account a record is
// booked on.
#include "books/records.h"
#include "support/app_support.h"

namespace selvane::testing {
namespace {

class EnsureAccount : public AppFixture {};

TEST_F(EnsureAccount, NamesTypeAndId) {
    ASSERT_TRUE(
        db().exec("INSERT INTO account_structure(id, account_code, account_name, account_type, gwan_code, level)"
                  " VALUES (17, '010000', 'x', 'income', '01', 1),"
                  " (18, '020000', 'y', 'income', '02', 1);"
                  "UPDATE account_structure SET is_active=0 WHERE id=18;")
            .ok());
    EXPECT_TRUE(ensure_account(db(), 17, "income").ok());
    EXPECT_EQ(ensure_account(db(), 17, "expense").text(), "invalid or inactive expense account_id: 17");
    EXPECT_EQ(ensure_account(db(), 18, "income").text(), "invalid or inactive income account_id: 18");
}

}  // namespace
}  // namespace selvane::testing
