// Eight threads share one application state and send a fixed number of mixed
// requests each through the real command path, as screens do when they load
// several lists at once. Every request must be served, every acknowledged
// write must be in the books afterwards, and the books must be consistent.
#include <atomic>
#include <map>
#include <thread>

#include "support/robustness_support.h"
#include "store/queries.h"
#include "support/app_support.h"

namespace selvane {
namespace {

// Eight threads of 150 requests each make 1200 attempts. Some are never sent when a thread has no
// donation to change or remove.
constexpr int kThreads = 8;
constexpr int kRequestsPerThread = 150;

// Expected holds what one thread was told it stored: donation and expense amounts by record id,
// and manual journal totals by entry id.
struct Expected {
    std::map<int64_t, double> donations, expenses;  // id -> amount
    std::map<int64_t, double> manual;               // entry id -> total
};

class Load : public testing::AppFixture {
protected:
    // One request through run_command, as the page sends it.
    Result<json> send(const std::string& method, const std::string& path, json params, json body) {
        json req = {{"method", method}, {"path", path}};
        if (!params.is_null()) req["params"] = params;
        if (!body.is_null()) req["body"] = body;
        // The preset error stays if the callback never runs.
        Result<json> out = fail("no answer");
        bool known = run_command(*app_, "api_request", json{{"request", req}}, [&](Result<std::string> r) {
            // The reply text is parsed and only its data field is kept, so callers see what the
            // page would use.
            out = r.ok() ? Result<json>(json::parse(r.value())["data"]) : Result<json>(r.error());
        });
        if (!known) return fail("api_request not found");
        return out;
    }
};

TEST_F(Load, EightClientsMixedRequests) {
    ASSERT_TRUE(db().exec(robust::kSeedAccounts).ok());
    auto probe = call("POST", "/api/donations", nullptr,
                      {{"donation_date", "2024-01-01"}, {"account_id", robust::kIncomeLeaf}, {"amount", 1}});
    // When the offering routes are not bound in this build, the test is skipped rather than
    // failed.
    if (!probe.ok() && probe.text().rfind("Unsupported API route", 0) == 0)
        GTEST_SKIP() << "the offering routes are not bound in this build";
    ASSERT_TRUE(probe.ok()) << probe.text();
    // The probe offering, amount 1, is counted among the expected donations below.
    const int64_t probe_id = probe.value()["id"].get<int64_t>();

    // Each thread writes only its own slot in these vectors, so no lock is needed while they run.
    std::vector<Expected> expected(kThreads);
    std::vector<std::string> failures(kThreads);
    std::atomic<int> served{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value. Each thread must keep its own index, while the shared vectors
        // are captured by reference.
        clients.emplace_back([&, t] {
            Expected& mine = expected[t];
            auto fail_with = [&](const std::string& what, const Result<json>& r) {
                if (failures[t].empty()) failures[t] = what + ": " + (r.ok() ? r.value().dump() : r.text());
            };
            for (int n = 0; n < kRequestsPerThread; ++n) {
                // Since 7 and 10 share no factor, every ten consecutive requests cover all ten op
                // values. For t=0 they run 0, 7, 4, 1, 8, 5, 2, 9, 6, 3.
                const int op = (n * 7 + t) % 10;
                // The month is n%12+1, zero-padded for 1 to 9, and the day runs 10 to 27. For n=13
                // and t=2 this gives 2024-02-15.
                const std::string day = "2024-" + std::string(n % 12 < 9 ? "0" : "") + std::to_string(n % 12 + 1) +
                                        "-" + std::to_string(10 + (n * 3 + t) % 18);
                // For t=2 and n=13 the amount is 3013. Because n stays under 1000, amounts never
                // repeat within a thread.
                const double amount = 1000.0 * (t + 1) + n;
                Result<json> r = fail("not sent");
                if (op <= 2) {
                    r = send("POST", "/api/donations/", nullptr,
                             {{"donation_date", day},
                              {"account_id", robust::kIncomeLeaf2},
                              {"amount", amount},
                              {"member_id", robust::kMember},
                              {"payment_method", n % 2 ? "card" : "cash"}});
                    if (r.ok()) mine.donations[r.value()["id"].get<int64_t>()] = amount;
                } else if (op == 3) {
                    r = send("POST", "/api/expenses/", nullptr,
                             {{"expense_date", day},
                              {"account_id", robust::kExpenseLeaf},
                              {"amount", amount},
                              {"payment_method", n % 3 ? "transfer" : "cash"}});
                    if (r.ok()) mine.expenses[r.value()["id"].get<int64_t>()] = amount;
                } else if (op == 4 && !mine.donations.empty()) {
                    int64_t id = mine.donations.begin()->first;
                    r = send("PUT", "/api/donations/" + std::to_string(id), nullptr,
                             {{"donation_date", day}, {"account_id", robust::kIncomeLeaf}, {"amount", amount + 0.5}});
                    // The added half marks the amount as changed, so the final comparison can see
                    // the update.
                    if (r.ok()) mine.donations[id] = amount + 0.5;
                } else if (op == 5 && mine.donations.size() > 1) {
                    int64_t id = mine.donations.rbegin()->first;
                    r = send("DELETE", "/api/donations/" + std::to_string(id), nullptr, nullptr);
                    if (r.ok()) mine.donations.erase(id);
                } else if (op == 6) {
                    // The manual entry debits one account and credits another by the same amount,
                    // so it balances.
                    r = send("POST", "/api/journal", nullptr,
                             {{"entry_date", day},
                              {"description", "대체"},
                              {"entries",
                               json::array({{{"account_id", robust::kIncomeLeaf}, {"debit_amount", amount}},
                                            {{"account_id", robust::kExpenseLeaf2}, {"credit_amount", amount}}})}});
                    if (r.ok()) mine.manual[r.value()["id"].get<int64_t>()] = amount;
                } else if (op == 7) {
                    r = send("GET", "/api/donations",
                             {{"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}, {"limit", 50}}, nullptr);
                } else if (op == 8) {
                    r = send("GET", "/api/cashbook/count", {{"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}},
                             nullptr);
                } else {
                    r = send("GET", "/api/journal", {{"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}},
                             nullptr);
                }
                // Ops that found no donation to act on are skipped and not counted as served.
                if (!r.ok() && r.text() == "not sent") continue;
                if (!r.ok()) fail_with("request " + std::to_string(n), r);
                // Failed requests still count as served; failures reports them separately.
                served.fetch_add(1);
            }
        });
    }
    for (auto& c : clients) c.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "client " << t;
    EXPECT_FALSE(app_->poisoned);
    // At least half the 1200 attempts, 600, must have been sent.
    EXPECT_GT(served.load(), kThreads * kRequestsPerThread / 2);

    // Every acknowledged write is there, with its last amount, and nothing else.
    std::map<int64_t, double> donations = {{probe_id, 1}}, expenses, manual;
    for (const Expected& e : expected) {
        donations.insert(e.donations.begin(), e.donations.end());
        expenses.insert(e.expenses.begin(), e.expenses.end());
        manual.insert(e.manual.begin(), e.manual.end());
    }
    auto stored = [&](const char* sql) {
        std::map<int64_t, double> out;
        auto rows = qs(db(), sql);
        EXPECT_TRUE(rows.ok()) << rows.text();
        if (rows.ok())
            for (const json& row : rows.value()) out[row["id"].get<int64_t>()] = row["a"].get<double>();
        return out;
    };
    // Map equality checks both sides: every acknowledged record holds its last amount, and no
    // unacknowledged record exists.
    EXPECT_EQ(stored("SELECT id, amount a FROM donations"), donations);
    EXPECT_EQ(stored("SELECT id, amount a FROM expenses"), expenses);
    // Only manual entries are compared here, because offerings and expenses make journal entries
    // of their own.
    EXPECT_EQ(stored("SELECT id, total_amount a FROM journal_entries WHERE entry_type='manual'"), manual);

    // Every record has its cash-book row, and the books are consistent.
    EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM cash_book").value(), int64_t(donations.size() + expenses.size()));
    auto report = call("GET", "/api/maintenance/consistency");
    if (report.ok()) EXPECT_EQ(report.value()["ok"], true) << report.value().dump();
    else EXPECT_EQ(report.text().rfind("Unsupported API route", 0), 0u) << report.text();
}

}  // namespace
}  // namespace selvane
