// Benchmark of the books: builds a ten-year book of 100,000 offerings and
// 20,000 expenses on a temporary data root and prints median times of the
// operations a user repeats.
//
//   ./build/bench_books            full-size book
//   ./build/bench_books --small    a tenth of it, for a quick look
//   ./build/bench_books --keep     keep the data root and print where it is
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "book_generator.h"

using namespace selvane;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

json request(AppState& app, const std::string& method, const std::string& path, json params = nullptr,
             json body = nullptr) {
    ApiRequest req{method, path, std::move(params), std::move(body), {}};
    auto r = api_request(app, req);
    if (!r.ok()) {
        std::fprintf(stderr, "%s %s failed: %s\n", method.c_str(), path.c_str(), r.text().c_str());
        std::exit(1);
    }
    return r.value().data;
}

// Median of `runs` timings of `step(k)`, which times itself and returns ms.
double median_of(int runs, const std::function<double(int)>& step) {
    std::vector<double> times;
    for (int k = 0; k < runs; ++k) times.push_back(step(k));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Median of `runs` timings of `step(k)`.
double median_ms(int runs, const std::function<void(int)>& step) {
    return median_of(runs, [&](int k) {
        auto t0 = Clock::now();
        step(k);
        return ms_since(t0);
    });
}

void report(const char* what, double ms, double target) {
    if (target > 0)
        std::printf("%-52s %10.3f ms   (target < %g ms: %s)\n", what, ms, target, ms < target ? "ok" : "MISSED");
    else
        std::printf("%-52s %10.3f ms\n", what, ms);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    bool small = false, keep = false;
    for (int a = 1; a < argc; ++a) {
        if (!std::strcmp(argv[a], "--small")) small = true;
        else if (!std::strcmp(argv[a], "--keep")) keep = true;
    }
    bench::BookSize size;
    if (small) {
        size.offerings /= 10;
        size.expenses /= 10;
    }
    char tmpl[] = "/tmp/selvane-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::filesystem::path root(tmpl);

    auto t0 = Clock::now();
    auto built = bench::build_book(root, size);
    if (!built.ok()) {
        std::fprintf(stderr, "building the book failed: %s\n", built.text().c_str());
        return 1;
    }
    bench::Book& book = built.value();
    AppState& app = *book.app;
    std::printf("book: %d offerings, %d expenses, %zu accounts, %zu members, %s .. %s, built in %.1f s\n",
                size.offerings, size.expenses, book.income_accounts.size() + book.expense_accounts.size(),
                book.members.size(), book.first_day().c_str(), book.last_day().c_str(), ms_since(t0) / 1000);

    const std::string last = book.last_day();
    const std::string five_back = book.days[book.days.size() / 2];
    const int64_t income = book.income_accounts.front();
    auto offering = [&](const std::string& day, double amount) {
        return json{{"donation_date", day}, {"account_id", income}, {"amount", amount}, {"donor_name", "측정"}};
    };

    report("add an offering on the last day", median_ms(51, [&](int) {
               request(app, "POST", "/api/donations", nullptr, offering(last, 1000));
           }), 2);

    std::vector<int64_t> back_dated;
    report("add an offering five years back", median_ms(21, [&](int) {
               back_dated.push_back(
                   request(app, "POST", "/api/donations", nullptr, offering(five_back, 1000))["id"].get<int64_t>());
           }), 50);

    report("update an offering five years back", median_ms(21, [&](int k) {
               request(app, "PUT", "/api/donations/" + std::to_string(back_dated[size_t(k)]), nullptr,
                       offering(five_back, 2000 + k));
           }), 0);

    report("update an offering's memo five years back", median_ms(21, [&](int k) {
               json body = offering(five_back, 1000);
               body["memo"] = "memo " + std::to_string(k);
               request(app, "PUT", "/api/donations/" + std::to_string(back_dated.back()), nullptr, body);
           }), 0);

    // What rewriting the balances of the same later rows costs at the least
    // on this machine: one plain UPDATE and its commit.
    report("  floor: plain UPDATE of the rows after it", median_ms(21, [&](int) {
               Transaction tx = Transaction::begin(book.db()).value();
               (void)book.db().run("UPDATE cash_book SET balance = balance + 0.5 "
                                   "WHERE substr(transaction_date,1,10) >= ?", {five_back});
               (void)tx.commit();
           }), 0);
    request(app, "POST", "/api/maintenance/recalc-cash");

    report("delete an offering five years back", median_ms(20, [&](int k) {
               request(app, "DELETE", "/api/donations/" + std::to_string(back_dated[size_t(k)]));
           }), 0);

    for (int page : {0, 100, 1000}) {
        json q = {{"start_date", book.first_day()}, {"end_date", last}, {"limit", 50}, {"offset", 50 * page}};
        std::string what = "list a page of 50 offerings (page " + std::to_string(page + 1) + ")";
        report(what.c_str(), median_ms(21, [&](int) { request(app, "GET", "/api/donations", q); }), 0);
    }
    {
        json q = {{"start_date", book.first_day()}, {"end_date", last}, {"limit", 50}, {"offset", 0}};
        report("list a page of 50 cash-book rows (page 1)",
               median_ms(21, [&](int) { request(app, "GET", "/api/cashbook", q); }), 0);
    }

    report("full cash-book recalculation, sound book", median_ms(7, [&](int) {
               request(app, "POST", "/api/maintenance/recalc-cash");
           }), 1000);

    report("full cash-book recalculation, every balance wrong", median_of(7, [&](int) {
               (void)book.db().run("UPDATE cash_book SET balance = -1");
               auto t1 = Clock::now();
               request(app, "POST", "/api/maintenance/recalc-cash");
               return ms_since(t1);
           }), 1000);

    book.app.reset();
    if (keep) {
        std::printf("data root kept: %s\n", root.c_str());
    } else {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    return 0;
}
