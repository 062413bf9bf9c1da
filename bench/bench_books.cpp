// Benchmark of the books: builds ten-year books on temporary data roots and
// prints median times of the operations a user repeats, with the ratio of a
// back-dated write to an append on the last day.
//
// Two books, each in the same run:
//   - 30,000 offerings over ten years, nothing else;
//   - the bench book: 100,000 offerings and 20,000 expenses over ten years.
// On each: an append on the last day, then adding, changing and deleting
// offerings and expenses dated eight years back, and the first cash-book read
// after such writes. On the bench book also: list pages, the full
// recalculation, and an import of 2,000 back-dated offerings sent as the
// offerings screen's import sends them. The consistency report must be ok
// after every part.
//
//   ./build/bench_books                  both books, full size
//   ./build/bench_books --small          a tenth of each, for a quick look
//   ./build/bench_books --import-rows N  import N rows instead of 2,000
//   ./build/bench_books --keep           keep the data roots and print where they are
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

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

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

void report(const std::string& what, double ms, double target) {
    if (target > 0)
        std::printf("%-62s %10.3f ms   (target < %g ms: %s)\n", what.c_str(), ms, target,
                    ms < target ? "ok" : "MISSED");
    else std::printf("%-62s %10.3f ms\n", what.c_str(), ms);
    std::fflush(stdout);
}

constexpr double kMaxRatio = 5;

// A back-dated median beside the append median of the same book and run.
void report_ratio(const std::string& what, double ms, double append_ms) {
    double ratio = ms / append_ms;
    std::printf("%-62s %10.3f ms   %6.2f x append (target <= %g: %s)\n", what.c_str(), ms, ratio, kMaxRatio,
                ratio <= kMaxRatio ? "ok" : "MISSED");
    std::fflush(stdout);
}

// The consistency report must be ok; the benchmark stops otherwise.
void expect_consistent(AppState& app, const std::string& after) {
    json r = request(app, "GET", "/api/maintenance/consistency");
    bool ok = r.value("ok", false);
    std::printf("%-62s %s\n", ("consistency report after " + after).c_str(), ok ? "ok" : r.dump().c_str());
    std::fflush(stdout);
    if (!ok) std::exit(1);
}

struct Built {
    std::filesystem::path root;
    bench::Book book;
};

Built build(const bench::BookSize& size, const char* name) {
    char tmpl[] = "/tmp/selvane-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    std::filesystem::path root(tmpl);
    auto t0 = Clock::now();
    auto built = bench::build_book(root, size);
    if (!built.ok()) {
        std::fprintf(stderr, "building the book failed: %s\n", built.text().c_str());
        std::exit(1);
    }
    bench::Book& book = built.value();
    std::printf("\n%s: %d offerings, %d expenses, %zu accounts, %zu members, %s .. %s, built in %.1f s\n", name,
                size.offerings, size.expenses, book.income_accounts.size() + book.expense_accounts.size(),
                book.members.size(), book.first_day().c_str(), book.last_day().c_str(), ms_since(t0) / 1000);
    return {root, std::move(built.value())};
}

void dispose(Built& b, bool keep) {
    b.book.app.reset();
    if (keep) {
        std::printf("data root kept: %s\n", b.root.c_str());
    } else {
        std::error_code ec;
        std::filesystem::remove_all(b.root, ec);
    }
}

// Append on the last day against writes eight years back, on one book.
void backdated_writes(bench::Book& book, const char* name) {
    AppState& app = *book.app;
    const std::string last = book.last_day();
    const std::string back = book.days[book.days.size() - 1 - 8 * 365];
    const int64_t income = book.income_accounts.front();
    const int64_t spent = book.expense_accounts.front();
    auto offering = [&](const std::string& day, double amount) {
        return json{{"donation_date", day}, {"account_id", income}, {"amount", amount}, {"donor_name", "측정"}};
    };
    auto expense = [&](const std::string& day, double amount) {
        return json{{"expense_date", day}, {"account_id", spent}, {"amount", amount}, {"description", "측정"}};
    };
    const std::string tag = std::string("[") + name + "] ";
    const json whole = {{"start_date", book.first_day()}, {"end_date", last}};
    // A read of balances, so that every part starts from settled balances.
    auto read_balances = [&] { return request(app, "GET", "/api/cashbook/summary", whole); };
    read_balances();

    const int runs = 21;
    double append = median_ms(51, [&](int) { request(app, "POST", "/api/donations", nullptr, offering(last, 1000)); });
    report(tag + "append an offering on the last day", append, 0);

    struct Kind {
        const char* noun;
        const char* path;
        std::function<json(const std::string&, double)> body;
    };
    for (const Kind& kind : {Kind{"offering", "/api/donations", offering}, Kind{"expense", "/api/expenses", expense}}) {
        std::vector<int64_t> ids;
        std::string noun = kind.noun;
        report_ratio(
            tag + "add an " + noun + " 8 years back (" + back + ")",
            median_ms(runs,
                      [&](int) {
                          ids.push_back(
                              request(app, "POST", kind.path, nullptr, kind.body(back, 1000))["id"].get<int64_t>());
                      }),
            append);
        report(tag + "  then the first cash-book read", median_ms(1, [&](int) { read_balances(); }), 0);
        report_ratio(tag + "change an " + noun + " 8 years back",
                     median_ms(runs,
                               [&](int k) {
                                   request(app, "PUT", std::string(kind.path) + "/" + std::to_string(ids[size_t(k)]),
                                           nullptr, kind.body(back, 2000 + k));
                               }),
                     append);
        read_balances();
        report_ratio(
            tag + "delete an " + noun + " 8 years back",
            median_ms(
                runs,
                [&](int k) { request(app, "DELETE", std::string(kind.path) + "/" + std::to_string(ids[size_t(k)])); }),
            append);
        read_balances();
    }
    {
        // A back-dated add followed at once by a read of the cash book.
        report(tag + "add an offering 8 years back, then read the cash book",
               median_ms(5,
                         [&](int) {
                             request(app, "POST", "/api/donations", nullptr, offering(back, 1000));
                             read_balances();
                         }),
               0);
    }
    expect_consistent(app, std::string("the writes on ") + name);
}

// What the offerings screen's import sends: the member and income-account
// lists, one POST per row in the workbook's order, then the list it reloads.
void import_rows(bench::Book& book, int rows) {
    AppState& app = *book.app;
    const std::string last = book.last_day();
    // The rows of the year before the last one, in date order.
    const size_t year = 365, first = book.days.size() - 1 - 2 * year;
    std::mt19937 rng(7);
    auto t0 = Clock::now();
    json members = request(app, "GET", "/api/members/");
    json accounts = request(app, "GET", "/api/accounts/", {{"account_type", "income"}});
    std::vector<int64_t> leaves;
    for (const json& a : accounts)
        if (a.value("level", 0) == 3) leaves.push_back(a["id"].get<int64_t>());
    if (leaves.empty() || members.empty()) {
        std::fprintf(stderr, "import: no members or income accounts\n");
        std::exit(1);
    }
    for (int n = 0; n < rows; ++n) {
        const json& member = members[rng() % members.size()];
        json body = {{"donation_date", book.days[first + size_t(n) * year / size_t(rows)]},
                     {"member_id", member["id"]},
                     {"account_id", leaves[rng() % leaves.size()]},
                     {"amount", double(1000 * (1 + rng() % 200))},
                     {"payment_method", "cash"},
                     {"worship_service", nullptr},
                     {"memo", ""},
                     {"donor_name", member["name"]}};
        request(app, "POST", "/api/donations/", nullptr, body);
    }
    json range = {{"start_date", std::to_string(bench::BookSize{}.first_year + bench::BookSize{}.years - 1) + "-01-01"},
                  {"end_date", last}};
    json page = range;
    page["limit"] = 50;
    page["offset"] = 0;
    request(app, "GET", "/api/donations/", page);
    request(app, "GET", "/api/donations/count", range);
    double import_ms = ms_since(t0);
    report("import " + std::to_string(rows) + " back-dated offerings, as the offerings screen sends them", import_ms,
           60000);
    report("  then the first cash-book read",
           median_ms(1, [&](int) { request(app, "GET", "/api/cashbook/summary", range); }), 0);
    expect_consistent(app, "the import");
}

// Lists and the full recalculation on the bench book.
void lists_and_recalc(bench::Book& book) {
    AppState& app = *book.app;
    const std::string last = book.last_day();
    for (int page : {0, 100, 1000}) {
        json q = {{"start_date", book.first_day()}, {"end_date", last}, {"limit", 50}, {"offset", 50 * page}};
        report("list a page of 50 offerings (page " + std::to_string(page + 1) + ")",
               median_ms(21, [&](int) { request(app, "GET", "/api/donations", q); }), 0);
    }
    {
        json q = {{"start_date", book.first_day()}, {"end_date", last}, {"limit", 50}, {"offset", 0}};
        report("list a page of 50 cash-book rows (page 1)",
               median_ms(21, [&](int) { request(app, "GET", "/api/cashbook", q); }), 0);
    }
    report("full cash-book recalculation, sound book",
           median_ms(7, [&](int) { request(app, "POST", "/api/maintenance/recalc-cash"); }), 1000);
    report("full cash-book recalculation, every balance wrong",
           median_of(7,
                     [&](int) {
                         (void)book.db().run("UPDATE cash_book SET balance = -1");
                         auto t1 = Clock::now();
                         request(app, "POST", "/api/maintenance/recalc-cash");
                         return ms_since(t1);
                     }),
           1000);
    expect_consistent(app, "the recalculations");
}

}  // namespace

int main(int argc, char** argv) {
    bool small = false, keep = false;
    int import_count = 2000;
    for (int a = 1; a < argc; ++a) {
        if (!std::strcmp(argv[a], "--small")) small = true;
        else if (!std::strcmp(argv[a], "--keep")) keep = true;
        else if (!std::strcmp(argv[a], "--import-rows") && a + 1 < argc) import_count = std::atoi(argv[++a]);
    }
    const int scale = small ? 10 : 1;

    bench::BookSize offerings_only;
    offerings_only.offerings = 30000 / scale;
    offerings_only.expenses = 0;
    Built first = build(offerings_only, "offerings book");
    backdated_writes(first.book, "offerings book");
    dispose(first, keep);

    bench::BookSize full;
    full.offerings /= scale;
    full.expenses /= scale;
    Built second = build(full, "bench book");
    backdated_writes(second.book, "bench book");
    lists_and_recalc(second.book);
    import_rows(second.book, import_count);
    dispose(second, keep);
    return 0;
}
