// Rows for the report tests, written straight into the tables.
#pragma once

#include <optional>
#include <string>

#include "api/fields.h"
#include "store/dates.h"
#include "store/db.h"
#include "store/queries.h"
#include "app_support.h"

namespace selvane::testing {

// Each helper inserts one row and returns its id, so a test can chain rows, for example an account
// first and then donations or expenses booked on it.
class ReportsFixture : public AppFixture {
protected:
    // Runs one statement on the program's connection; fails the test on error.
    int64_t sql(const std::string& text, const SqlParams& params = {}) {
        // The id is read whether or not the statement inserted, so after a failed or non-insert
        // statement it is whatever the connection last inserted.
        auto r = db().run(text, params);
        EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.text());
        return db().last_insert_rowid();
    }

    int64_t account(const std::string& code, const std::string& name, const std::string& type, int level = 3,
                    std::optional<int64_t> parent = std::nullopt, int active = 1) {
        // gwan_code is the first two characters of the code: 010101 gives 01.
        return sql(
            "INSERT INTO account_structure(account_code,account_name,account_type,gwan_code,level,parent_id,"
            "is_active) VALUES(?,?,?,?,?,?,?)",
            {code, name, type, code.substr(0, 2), int64_t{level}, sql_opt(parent), int64_t{active}});
    }

    int64_t member(const std::string& name, int active = 1) {
        // The counter is static and shared by every test in the process, so member codes never
        // repeat: member("A") then member("B") give M1A and M2B.
        static int serial = 0;
        return sql("INSERT INTO members(member_code,name,is_active) VALUES(?,?,?)",
                   {"M" + std::to_string(++serial) + name, name, int64_t{active}});
    }

    int64_t donation(const std::string& date, int64_t account_id, double amount,
                     std::optional<int64_t> member_id = std::nullopt, std::optional<std::string> donor = std::nullopt) {
        return sql("INSERT INTO donations(donation_date,account_id,amount,member_id,donor_name) VALUES(?,?,?,?,?)",
                   {date, account_id, amount, sql_opt(member_id), sql_opt(donor)});
    }

    int64_t expense(const std::string& date, int64_t account_id, double amount) {
        // The description is always the placeholder x, so only date, account and amount vary
        // between expenses.
        return sql("INSERT INTO expenses(expense_date,account_id,amount,description) VALUES(?,?,?,'x')",
                   {date, account_id, amount});
    }
};

}  // namespace selvane::testing
