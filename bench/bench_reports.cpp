// Report speed on the ten-year benchmark book (book_generator.h: 100,000
// offerings and 20,000 expenses with their entries and cash-book rows), with a
// plan for every budget account and year. Prints the median time of the
// dashboard, the data period, the period report of one year, the budget
// overview and the consistency report.
// Usage: bench_reports [runs] [data-root to keep the book in]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "book_generator.h"

using namespace selvane;
namespace fs = std::filesystem;

namespace {

// Adds one budget plan per leaf account and year: with the default sizes, 120 income leaves and
// 150 expense leaves over ten years make 2,700 rows. Income leaves get 1,500,000 and expense
// leaves 2,500,000. Any failed insert returns before the commit.
Status add_budgets(bench::Book& book, const bench::BookSize& size) {
    Db& db = book.db();
    // All rows go into one transaction, so they are committed together by the commit at the end.
    Transaction tx = TRY(Transaction::begin(db));
    for (int y = size.first_year; y < size.first_year + size.years; ++y) {
        for (int64_t a : book.income_accounts)
            TRY(db.run("INSERT INTO budget_plan(account_id,budget_year,planned_amount) VALUES(?,?,?)",
                       {a, int64_t{y}, 1500000.0}));
        for (int64_t a : book.expense_accounts)
            TRY(db.run("INSERT INTO budget_plan(account_id,budget_year,planned_amount) VALUES(?,?,?)",
                       {a, int64_t{y}, 2500000.0}));
    }
    return tx.commit();
}

// The vector is taken by value, so sorting leaves the caller's order alone. With an even count it
// picks the upper middle: for 4 values, index 2. It needs at least one value, which the clamp on
// runs ensures.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    // At least one run, so the median never reads an empty vector; a non-numeric argument gives 0
    // and so 1 run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    // Any second argument keeps the book at that path, but the folder is emptied by remove_all
    // first, so whatever it held is lost.
    const bool keep = argc > 2;
    const fs::path root =
        keep ? fs::path(argv[2]) : fs::temp_directory_path() / ("selvane-bench-reports-" + std::to_string(getpid()));
    fs::remove_all(root);

    const bench::BookSize size;
    const auto t0 = std::chrono::steady_clock::now();
    auto book = bench::build_book(root, size);
    if (!book.ok()) {
        std::fprintf(stderr, "building the book failed: %s\n", book.text().c_str());
        return 1;
    }
    if (auto st = add_budgets(book.value(), size); !st.ok()) {
        std::fprintf(stderr, "adding budgets failed: %s\n", st.text().c_str());
        return 1;
    }
    std::printf("book built: %d offerings, %d expenses, %d years (%.0f ms)\n", size.offerings, size.expenses,
                size.years, ms_since(t0));
    std::fflush(stdout);

    // The last year of the book: 2015 + 10 - 1 = 2024 with the default size.
    const std::string year = std::to_string(size.first_year + size.years - 1);
    // One request per case, built once and sent unchanged on every run.
    struct Case {
        const char* label;
        ApiRequest req;
    } cases[] = {
        {"dashboard", {"GET", "/api/reports/dashboard", {{"year", year}}, nullptr, {}}},
        {"dashboard, default year", {"GET", "/api/reports/dashboard", nullptr, nullptr, {}}},
        {"data period", {"GET", "/api/settings/data-period", nullptr, nullptr, {}}},
        {"period report, one year",
         {"GET", "/api/reports/period", {{"start_date", year + "-01-01"}, {"end_date", year + "-12-31"}}, nullptr, {}}},
        {"budget overview", {"GET", "/api/budgets", {{"year", year}}, nullptr, {}}},
        {"consistency report", {"GET", "/api/maintenance/consistency", nullptr, nullptr, {}}},
    };
    AppState& app = *book.value().app;
    for (const Case& c : cases) {
        std::vector<double> times;
        for (int k = 0; k < runs; ++k) {
            const auto t = std::chrono::steady_clock::now();
            // The time is recorded before the result is checked, but a failure stops the benchmark
            // at once.
            auto r = api_request(app, c.req);
            times.push_back(ms_since(t));
            if (!r.ok()) {
                std::fprintf(stderr, "%s failed: %s\n", c.label, r.text().c_str());
                return 1;
            }
            // The consistency result is checked only on the first run, and a bad result only
            // warns.
            if (k == 0 && c.req.path == "/api/maintenance/consistency" && !r.value().data["ok"].get<bool>())
                std::fprintf(stderr, "warning: the benchmark book is not consistent: %s\n",
                             r.value().data["checks"].dump().c_str());
        }
        // The 50 ms target is printed, not enforced: the exit code stays 0 either way.
        std::printf("%-26s median %7.2f ms (%d runs, target < 50 ms)\n", c.label, median(times), runs);
        std::fflush(stdout);
    }
    // The app is released before its data root is removed.
    book.value().app.reset();
    if (!keep) fs::remove_all(root);
    return 0;
}
