// A second copy of the program (or any other connection) writing to the same
// books: every writer waits for the other's write lock instead of failing at
// once with "database is locked", and two copies writing at the same time
// both get all their records in, numbered and balanced.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/books_support.h"

namespace selvane::testing {
namespace {

class SecondCopy : public BooksFixture {
protected:
    std::filesystem::path live() const { return root_ / "enhanced_parish_ledger.db"; }
};

// Holds the write lock of the books from a plain connection of its own until
// release(), which lets it go a while after the writer under test has begun.
class WriteLockHolder {
public:
    explicit WriteLockHolder(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        releaser_ = std::thread([this] {
            while (!started_) std::this_thread::yield();
            // Well inside the five seconds a writer waits for a lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            commit_rc_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    // Called right before the writer under test runs.
    void writer_starts() { started_ = true; }
    ~WriteLockHolder() {
        started_ = true;
        releaser_.join();
        EXPECT_EQ(commit_rc_, SQLITE_OK);
        sqlite3_close(db_);
    }

private:
    sqlite3* db_ = nullptr;
    std::atomic<bool> started_{false};
    int commit_rc_ = -1;
    std::thread releaser_;
};

TEST_F(SecondCopy, EveryWriterWaitsOutAnotherConnectionsWriteLock) {
    int64_t donor = member("김신자");
    int64_t offering_id = offering("2025-03-02", 10000);
    json lines = json::array({json{{"account_id", expense_}, {"debit_amount", 5000}},
                              json{{"account_id", income_}, {"credit_amount", 5000}}});
    struct Case {
        const char* what;
        std::string method, path;
        json body;
    } cases[] = {
        {"offering",
         "POST",
         "/api/donations",
         {{"donation_date", "2025-03-09"}, {"account_id", income_}, {"amount", 20000}, {"donor_name", "홍길동"}}},
        {"offering change",
         "PUT",
         "/api/donations/" + std::to_string(offering_id),
         {{"donation_date", "2025-03-02"}, {"account_id", income_}, {"amount", 15000}, {"donor_name", "홍길동"}}},
        {"expense",
         "POST",
         "/api/expenses",
         {{"expense_date", "2025-03-10"}, {"account_id", expense_}, {"amount", 3000}, {"description", "간식"}}},
        {"journal entry", "POST", "/api/journal", {{"entry_date", "2025-03-11"}, {"entries", lines}}},
        {"receipt", "POST", "/api/tax-receipts", {{"member_id", donor}, {"tax_year", 2025}, {"total_amount", 10000}}},
        {"member", "POST", "/api/members", {{"name", "박새롬"}}},
        {"budget", "POST", "/api/budgets", {{"account_id", income_}, {"budget_year", 2025}, {"planned_amount", 1}}},
        {"church settings", "PUT", "/api/settings/church", {{"name", "새빛교회"}}},
    };
    for (const Case& c : cases) {
        WriteLockHolder other(live());
        other.writer_starts();
        auto r = call(c.method, c.path, nullptr, c.body);
        EXPECT_TRUE(r.ok()) << c.what << ": " << (r.ok() ? "" : r.text());
    }
    expect_in_step();
}

TEST_F(SecondCopy, TwoCopiesWritingAtOnceKeepEveryRecord) {
    auto second = setup_app(root_);
    ASSERT_TRUE(second.ok()) << second.text();
    constexpr int kEach = 40;
    auto post = [](AppState& app, const json& req) -> Result<std::string> {
        Result<std::string> out = fail("command did not answer");
        run_command(app, "api_request", json{{"request", req}}, [&](Result<std::string> r) { out = std::move(r); });
        return out;
    };
    std::vector<std::string> failures[2];
    auto writer = [&](AppState& app, int copy) {
        for (int k = 0; k < kEach; ++k) {
            // Alternate offerings and expenses, each copy on days the other also books.
            json req = k % 2 == 0 ? json{{"method", "POST"},
                                         {"path", "/api/donations"},
                                         {"body",
                                          {{"donation_date", "2025-04-0" + std::to_string(1 + k % 9)},
                                           {"account_id", income_},
                                           {"amount", 1000 + copy},
                                           {"donor_name", "홍길동"}}}}
                                  : json{{"method", "POST"},
                                         {"path", "/api/expenses"},
                                         {"body",
                                          {{"expense_date", "2025-04-0" + std::to_string(1 + k % 9)},
                                           {"account_id", expense_},
                                           {"amount", 100 + copy},
                                           {"description", "간식"}}}};
            auto r = post(app, req);
            if (!r.ok()) failures[copy].push_back(r.text());
        }
    };
    std::thread a(writer, std::ref(*app_), 0), b(writer, std::ref(*second.value()), 1);
    a.join();
    b.join();
    EXPECT_TRUE(failures[0].empty()) << failures[0].front();
    EXPECT_TRUE(failures[1].empty()) << failures[1].front();
    EXPECT_EQ(count("donations") + count("expenses"), 2 * kEach);
    EXPECT_EQ(sql("SELECT entry_number FROM journal_entries GROUP BY entry_number HAVING COUNT(*) > 1").size(), 0u);
    expect_in_step();
}

}  // namespace
}  // namespace selvane::testing
