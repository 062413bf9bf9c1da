// Report speed on a ten-year book: 100,000 offerings and 20,000 expenses, each
// with its journal entry (two lines) and cash-book row, plus budgets per year.
// Prints the median time of the dashboard, the period report of one year, the
// budget overview and the consistency report.
// Usage: bench_reports [runs] [data-root to keep the book in]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "main/api.h"
#include "main/app.h"
#include "store/values.h"

using namespace selvane;
namespace fs = std::filesystem;

namespace {

constexpr int kOfferings = 100000;
constexpr int kExpenses = 20000;
constexpr int kFirstYear = 2015;
constexpr int kYears = 10;

struct Rng {
    uint64_t x = 0x9E3779B97F4A7C15ull;
    uint32_t next() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return uint32_t(x >> 11);
    }
    int below(int n) { return int(next() % uint32_t(n)); }
};

struct Event {
    std::string day;
    bool offering;
    int64_t account;
    double amount;
    int64_t member;
};

#define CHECK(expr)                                                           \
    do {                                                                      \
        auto&& check_r_ = (expr);                                             \
        if (!check_r_.ok()) {                                                 \
            std::fprintf(stderr, "%s: %s\n", #expr, check_r_.text().c_str()); \
            std::exit(1);                                                     \
        }                                                                     \
    } while (0)

Result<int64_t> insert(Stmt& st, const SqlParams& p, Db& db) {
    TRY_S(st.reset());
    TRY_S(st.bind(p));
    TRY(st.step());
    return db.last_insert_rowid();
}

Status fill_book(Db& db) {
    auto tx = TRY(Transaction::begin(db));
    auto account = [&](const std::string& code, const std::string& name, const char* type, int level,
                       std::optional<int64_t> parent) -> Result<int64_t> {
        TRY(db.run("INSERT INTO account_structure(account_code,account_name,account_type,gwan_code,level,parent_id) "
                   "VALUES(?,?,?,?,?,?)",
                   {code, name, std::string(type), code.substr(0, 2), int64_t{level}, sql_opt(parent)}));
        return db.last_insert_rowid();
    };
    const int64_t cash = TRY(account("AUTO_CASH", "현금", "asset", 1, std::nullopt));
    std::vector<int64_t> income, expense;
    for (int g = 1; g <= 3; ++g) {
        const int64_t gwan = TRY(account("1" + std::to_string(g) + "0000", "수입관", "income", 1, std::nullopt));
        for (int m = 1; m <= 8; ++m)
            income.push_back(TRY(account("1" + std::to_string(g) + "010" + std::to_string(m), "수입목", "income", 3, gwan)));
    }
    for (int g = 1; g <= 5; ++g) {
        const int64_t gwan = TRY(account("2" + std::to_string(g) + "0000", "지출관", "expense", 1, std::nullopt));
        for (int m = 1; m <= 8; ++m)
            expense.push_back(TRY(account("2" + std::to_string(g) + "010" + std::to_string(m), "지출목", "expense", 3, gwan)));
    }
    for (int m = 1; m <= 800; ++m)
        TRY(db.run("INSERT INTO members(member_code,name) VALUES(?,?)",
                   {"M" + std::to_string(10000 + m), "교인" + std::to_string(m)}));
    for (int y = 0; y < kYears; ++y)
        for (int64_t a : income) TRY(db.run("INSERT INTO budget_plan(account_id,budget_year,planned_amount) VALUES(?,?,?)",
                                            {a, int64_t{kFirstYear + y}, 4000000.0}));
    for (int y = 0; y < kYears; ++y)
        for (int64_t a : expense) TRY(db.run("INSERT INTO budget_plan(account_id,budget_year,planned_amount) VALUES(?,?,?)",
                                             {a, int64_t{kFirstYear + y}, 2000000.0}));

    Rng rng;
    std::vector<Event> events;
    events.reserve(kOfferings + kExpenses);
    auto random_day = [&] {
        const int y = kFirstYear + rng.below(kYears), m = 1 + rng.below(12);
        return format_ymd({y, m, 1 + rng.below(last_day(y, m))});
    };
    for (int n = 0; n < kOfferings; ++n)
        events.push_back({random_day(), true, income[rng.below(int(income.size()))], 1000.0 * (1 + rng.below(200)),
                          1 + rng.below(800)});
    for (int n = 0; n < kExpenses; ++n)
        events.push_back({random_day(), false, expense[rng.below(int(expense.size()))], 1000.0 * (1 + rng.below(400)), 0});
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.day < b.day; });

    Stmt entry = TRY(db.prepare("INSERT INTO journal_entries(entry_date,entry_number,description,total_amount,"
                                "entry_type,reference_type) VALUES(?,?,'기록',?,'auto',?)"));
    Stmt line = TRY(db.prepare("INSERT INTO journal_details(journal_id,account_id,debit_amount,credit_amount,"
                               "line_order) VALUES(?,?,?,?,?)"));
    Stmt gift = TRY(db.prepare("INSERT INTO donations(donation_date,member_id,donor_name,account_id,amount,journal_id) "
                               "VALUES(?,?,'교인',?,?,?)"));
    Stmt cost = TRY(db.prepare("INSERT INTO expenses(expense_date,account_id,amount,description,journal_id) "
                               "VALUES(?,?,?,'지출',?)"));
    Stmt link = TRY(db.prepare("UPDATE journal_entries SET reference_id=? WHERE id=?"));
    Stmt cashrow = TRY(db.prepare("INSERT INTO cash_book(transaction_date,transaction_type,description,income_amount,"
                                  "expense_amount,balance,reference_type,reference_id,journal_id) "
                                  "VALUES(?,?,'기록',?,?,?,?,?,?)"));
    double balance = 0;
    int64_t serial = 0;
    for (const Event& e : events) {
        const std::string kind = e.offering ? "donation" : "expense";
        const int64_t j = TRY(insert(entry, {e.day, "E" + std::to_string(++serial), e.amount, kind}, db));
        TRY(insert(line, {j, e.offering ? cash : e.account, e.amount, 0.0, int64_t{1}}, db));
        TRY(insert(line, {j, e.offering ? e.account : cash, 0.0, e.amount, int64_t{2}}, db));
        const int64_t id = e.offering ? TRY(insert(gift, {e.day, e.member, e.account, e.amount, j}, db))
                                      : TRY(insert(cost, {e.day, e.account, e.amount, j}, db));
        TRY(insert(link, {id, j}, db));
        balance += e.offering ? e.amount : -e.amount;
        TRY(insert(cashrow, {e.day, e.offering ? "income" : "expense", e.offering ? e.amount : 0.0,
                             e.offering ? 0.0 : e.amount, balance, kind, id, j},
                   db));
    }
    TRY_S(tx.commit());
    return {};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const bool keep = argc > 2;
    const fs::path root =
        keep ? fs::path(argv[2]) : fs::temp_directory_path() / ("selvane-bench-reports-" + std::to_string(getpid()));
    fs::remove_all(root);
    auto app = setup_app(root);
    if (!app.ok()) {
        std::fprintf(stderr, "setup failed: %s\n", app.text().c_str());
        return 1;
    }
    const auto f0 = std::chrono::steady_clock::now();
    CHECK(fill_book(*app.value()->db));
    const auto f1 = std::chrono::steady_clock::now();
    std::printf("book filled: %d offerings, %d expenses, %d years (%.0f ms)\n", kOfferings, kExpenses, kYears,
                std::chrono::duration<double, std::milli>(f1 - f0).count());

    const std::string year = std::to_string(kFirstYear + kYears - 1);
    struct Case {
        const char* label;
        ApiRequest req;
    } cases[] = {
        {"dashboard", {"GET", "/api/reports/dashboard", {{"year", year}}, nullptr, {}}},
        {"dashboard, default year", {"GET", "/api/reports/dashboard", nullptr, nullptr, {}}},
        {"data period", {"GET", "/api/settings/data-period", nullptr, nullptr, {}}},
        {"period report, one year", {"GET", "/api/reports/period",
                                     {{"start_date", year + "-01-01"}, {"end_date", year + "-12-31"}}, nullptr, {}}},
        {"budget overview", {"GET", "/api/budgets", {{"year", year}}, nullptr, {}}},
        {"consistency report", {"GET", "/api/maintenance/consistency", nullptr, nullptr, {}}},
    };
    for (const Case& c : cases) {
        std::vector<double> times;
        for (int k = 0; k < runs; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            auto r = api_request(*app.value(), c.req);
            const auto t1 = std::chrono::steady_clock::now();
            if (!r.ok()) {
                std::fprintf(stderr, "%s failed: %s\n", c.label, r.text().c_str());
                return 1;
            }
            if (k == 0 && std::string(c.label) == "consistency report" && !r.value().data["ok"].get<bool>())
                std::fprintf(stderr, "warning: the benchmark book is not consistent: %s\n",
                             r.value().data["checks"].dump().c_str());
            times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        std::printf("%-26s median %7.2f ms (%d runs, target < 50 ms)\n", c.label, median(times), runs);
    }
    app.value().reset();
    if (!keep) fs::remove_all(root);
    return 0;
}
