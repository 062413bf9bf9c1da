// Shared fixture of the books tests: accounts and members put straight into
// the database, record helpers through the request path, and a check that the
// books agree with the records.
#pragma once

#include <cmath>
#include <string>

#include "books/cashbook.h"
#include "api/fields.h"
#include "store/dates.h"
#include "store/queries.h"
#include "app_support.h"

namespace selvane::testing {

// Adds an income and an expense account, both made in SetUp, that the offering and expense helpers
// post against.
class BooksFixture : public AppFixture {
protected:
    int64_t account(const std::string& code, const std::string& name, const std::string& type, int active = 1,
                    std::optional<int64_t> parent = std::nullopt) {
        // Rows go straight in by SQL, around the request path, with a fixed gwan_code of '10' and
        // level 3; the optional parent passes through sql_opt.
        auto r = db().run(
            "INSERT INTO account_structure (account_code, account_name, account_type, gwan_code, level, "
            "parent_id, is_active) VALUES (?, ?, ?, '10', 3, ?, ?)",
            {code, name, type, sql_opt(parent), int64_t(active)});
        EXPECT_TRUE(r.ok()) << r.text();
        // A failed insert only records a failure, so the id returned then is whatever the
        // connection last inserted.
        return db().last_insert_rowid();
    }

    int64_t member(const std::string& name, std::optional<int64_t> head = std::nullopt, int active = 1) {
        // The static serial makes each member_code distinct within the process even when names
        // repeat, for example "M1홍길동" and then "M2홍길동".
        static int serial = 0;
        auto r = db().run("INSERT INTO members (member_code, name, family_head_id, is_active) VALUES (?, ?, ?, ?)",
                          {"M" + std::to_string(++serial) + name, name, sql_opt(head), int64_t(active)});
        EXPECT_TRUE(r.ok()) << r.text();
        return db().last_insert_rowid();
    }

    int64_t offering(const std::string& date, double amount, json extra = json::object()) {
        json body = {{"donation_date", date}, {"account_id", income_}, {"amount", amount}, {"donor_name", "홍길동"}};
        // update replaces any default key that also appears in extra and adds the others, so a
        // test can override a date, amount or account.
        body.update(extra);
        // When the request fails, ok returns null, and converting its id then throws, which ends
        // the test.
        return ok("POST", "/api/donations/", nullptr, body)["id"].get<int64_t>();
    }

    int64_t expense(const std::string& date, double amount, json extra = json::object()) {
        json body = {{"expense_date", date}, {"account_id", expense_}, {"amount", amount}, {"description", "간식"}};
        body.update(extra);
        return ok("POST", "/api/expenses", nullptr, body)["id"].get<int64_t>();
    }

    json sql(const std::string& query, const SqlParams& params = {}) {
        auto r = qs(db(), query, params);
        EXPECT_TRUE(r.ok()) << r.text();
        // An empty array on error lets callers iterate without checking first.
        return r.ok() ? r.value() : json::array();
    }

    int64_t count(const std::string& table) { return db().one_i64("SELECT COUNT(*) FROM " + table).value(); }

    // Everything a failed request must leave untouched.
    json snapshot() {
        json out;
        for (const char* t :
             {"donations", "expenses", "journal_entries", "journal_details", "cash_book", "account_structure"})
            out[t] = sql(std::string("SELECT * FROM ") + t + " ORDER BY id");
        return out;
    }

    // Settles stale balances, as every reader of balances does first.
    void settle() {
        Status st = settle_balances(db());
        ASSERT_TRUE(st.ok()) << st.text();
    }

    // The stored balances, once settled, equal the running sum in (day, id) order.
    void expect_balances_run() {
        settle();
        json rows =
            sql("SELECT income_amount, expense_amount, balance FROM cash_book "
                "ORDER BY substr(transaction_date,1,10), id");
        double run = 0;
        for (const json& r : rows) {
            run += r["income_amount"].get<double>() - r["expense_amount"].get<double>();
            EXPECT_NEAR(r["balance"].get<double>(), run, 1e-6);
        }
    }

    // Every record owns one approved two-line entry and one cash-book row that match it.
    void expect_in_step() {
        struct Kind {
            const char *table, *date_col, *ref, *cash_type;
        };
        for (Kind k : {Kind{"donations", "donation_date", "donation", "income"},
                       Kind{"expenses", "expense_date", "expense", "expense"}}) {
            json recs = sql(std::string("SELECT id, ") + k.date_col + " AS day, amount, journal_id FROM " + k.table);
            for (const json& rec : recs) {
                // Each record must point to its entry through journal_id, and the entry must point
                // back through reference_type and reference_id.
                int64_t id = rec["id"], jid = rec["journal_id"];
                double amount = rec["amount"];
                json entry = sql("SELECT * FROM journal_entries WHERE id=?", {jid});
                ASSERT_EQ(entry.size(), 1u) << k.table << " " << id;
                EXPECT_EQ(entry[0]["reference_type"], k.ref);
                EXPECT_EQ(entry[0]["reference_id"], id);
                EXPECT_EQ(entry[0]["is_approved"], 1);
                EXPECT_EQ(entry[0]["entry_date"], rec["day"]);
                EXPECT_DOUBLE_EQ(entry[0]["total_amount"].get<double>(), amount);
                json lines =
                    sql("SELECT debit_amount, credit_amount FROM journal_details WHERE journal_id=? "
                        "ORDER BY line_order",
                        {jid});
                // By line_order, the first line must debit the amount and the second must credit
                // it.
                ASSERT_EQ(lines.size(), 2u);
                EXPECT_DOUBLE_EQ(lines[0]["debit_amount"].get<double>(), amount);
                EXPECT_DOUBLE_EQ(lines[1]["credit_amount"].get<double>(), amount);
                json cash =
                    sql("SELECT * FROM cash_book WHERE reference_type=? AND reference_id=?", {std::string(k.ref), id});
                ASSERT_EQ(cash.size(), 1u);
                EXPECT_EQ(cash[0]["journal_id"], jid);
                EXPECT_EQ(cash[0]["transaction_type"], k.cash_type);
                EXPECT_EQ(cash[0]["transaction_date"], rec["day"]);
                // The cash row's income or expense column is chosen by its kind, and it must carry
                // the record's amount.
                double side = std::string(k.cash_type) == "income" ? cash[0]["income_amount"].get<double>()
                                                                   : cash[0]["expense_amount"].get<double>();
                EXPECT_DOUBLE_EQ(side, amount);
            }
        }
        // Equal counts rule out a cash-book row with no record behind it, which the per-record
        // loop alone would miss.
        EXPECT_EQ(count("cash_book"), count("donations") + count("expenses"));
        expect_balances_run();
    }

    void SetUp() override {
        // The base SetUp must run first, because account() writes through db() on the state it
        // opens.
        AppFixture::SetUp();
        income_ = account("110101", "주일헌금", "income");
        expense_ = account("510101", "식비", "expense");
    }

    int64_t income_ = 0;
    int64_t expense_ = 0;
};

}  // namespace selvane::testing
