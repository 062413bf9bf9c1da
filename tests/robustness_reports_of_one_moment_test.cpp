// Two copies of the program on one data root, each a bridge process of its
// own: while one enters offerings and expenses as fast as it can, every
// report that the other builds from several statements agrees with itself,
// because all of its statements read one state of the books.
#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>

#include "store/db.h"
#include "store/money.h"
#include "support/app_support.h"
#include "support/bridge_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

std::string params_line(const std::string& path, const json& params) {
    json r = {{"method", "GET"}, {"path", path}, {"params", params}};
    return json{{"cmd", "api_request"}, {"args", {{"request", r}}}}.dump() + "\n";
}

// Books with two income accounts (ids 1 and 3) and an expense account (id 2),
// all budget accounts.
void make_books(const fs::path& root) {
    {
        BridgeProcess first(root);
        ASSERT_EQ(first.send(request_line("GET", "/api/donations/count"))["ok"], true);
    }
    auto db = Db::open((root / "enhanced_parish_ledger.db").string());
    ASSERT_TRUE(db.ok()) << db.text();
    ASSERT_TRUE(db.value()
                    ->exec("INSERT INTO account_structure (id, account_code, account_name, account_type, gwan_code, "
                           "level) VALUES (1, '110101', '주일헌금', 'income', '11', 3), (2, '510101', '식비', "
                           "'expense', '51', 3), (3, '110102', '감사헌금', 'income', '11', 3);")
                    .ok());
}

// The writer enters an offering of kGift and then an expense of kCost, pair
// after pair, so that at any one moment the books hold n pairs, or n pairs
// and one offering more.
constexpr double kGift = 1000, kCost = 1;

double sum_of(const json& rows, const char* key, const char* type_key = nullptr, const char* type = nullptr) {
    double sum = 0;
    for (const json& row : rows)
        if (!type_key || row[type_key] == type) sum += row[key].get<double>();
    return sum;
}

// Whether n offerings and m expenses are a state that the writer passes.
bool writers_state(double offerings, double expenses) { return expenses == offerings || expenses == offerings - 1; }

// What contradicts itself in one reply, or "".
std::string fault_in(const std::string& path, const json& d) {
    auto differ = [&](const char* what, double a, double b) {
        return a == b ? std::string()
                      : std::string(what) + ": " + shortest_decimal(a) + " against " + shortest_decimal(b) + "; ";
    };
    std::string f;
    if (path == "/api/reports/period") {
        const json& accounts = d["accounts"];
        f += differ("income by month", d["total_income"], sum_of(d["monthly"], "income"));
        f += differ("income by account", d["total_income"], sum_of(accounts, "amount", "account_type", "income"));
        f += differ("expense by month", d["total_expense"], sum_of(d["monthly"], "expense"));
        f += differ("expense by account", d["total_expense"], sum_of(accounts, "amount", "account_type", "expense"));
        f += differ("offerings by account", d["donation_count"], sum_of(accounts, "count", "account_type", "income"));
        f += differ("expenses by account", d["expense_count"], sum_of(accounts, "count", "account_type", "expense"));
        if (!writers_state(d["donation_count"], d["expense_count"])) f += "counts of no moment; ";
    } else if (path == "/api/reports/dashboard") {
        const json& june = d["monthly"][5];
        f += differ("income by month", d["total_income"], sum_of(d["monthly"], "income"));
        f += differ("income by account", d["total_income"], sum_of(d["top_accounts"], "amount"));
        f += differ("expense by month", d["total_expense"], sum_of(d["monthly"], "expense"));
        f += differ("this month's income", d["month_income"], june["income"]);
        f += differ("this month's expense", d["month_expense"], june["expense"]);
        if (!writers_state(d["donation_count"], d["expense_count"])) f += "counts of no moment; ";
    } else if (path == "/api/budgets") {
        const json& s = d["summary"];
        f += differ("income by account", s["income_actual"],
                    sum_of(d["rows"], "actual_amount", "account_type", "income"));
        f += differ("income by month", s["income_actual"], sum_of(d["monthly"], "income_actual"));
        f += differ("expense by account", s["expense_actual"],
                    sum_of(d["rows"], "actual_amount", "account_type", "expense"));
        f += differ("expense by month", s["expense_actual"], sum_of(d["monthly"], "expense_actual"));
        if (!writers_state(s["income_actual"].get<double>() / kGift, s["expense_actual"].get<double>() / kCost))
            f += "sums of no moment; ";
    } else if (path == "/api/reports/opening-balance") {
        // n pairs leave n * (kGift - kCost); one offering more leaves
        // (n + 1) * (kGift - kCost) + kCost.
        const double balance = d["opening_balance"], pairs = std::floor(balance / (kGift - kCost));
        const double rest = balance - pairs * (kGift - kCost);
        if (balance < 0 || (rest != 0 && rest != kCost)) f += "a balance of no moment; ";
    } else if (path == "/api/settings/data-period") {
        if (!writers_state(d["counts"]["donations"], d["counts"]["expenses"])) f += "counts of no moment; ";
    }
    return f.empty() ? f : f + "in " + d.dump().substr(0, 300);
}

TEST(ReportsOfOneMoment, EveryReplyAgreesWithItselfWhileAnotherCopyWrites) {
    fs::path dir = make_temp_dir("one-moment");
    fs::path root = dir / "root";
    // Both copies read the clock at noon of 15 June 2024: this month is June.
    setenv("SELVANE_NOW", "2024-06-15 12:00:00", 1);
    make_books(root);
    BridgeProcess writer(root), reader(root);
    unsetenv("SELVANE_NOW");

    std::atomic<bool> stop{false};
    std::atomic<int> pairs{0};
    std::string write_failure;
    std::thread writes([&] {
        for (int k = 0; k < 50000 && !stop; ++k) {
            const std::string day = "2024-0" + std::to_string(1 + k % 6) + "-" + std::to_string(10 + k % 5);
            for (const std::string& line :
                 {request_line("POST", "/api/donations",
                               {{"donation_date", day}, {"account_id", 1 + 2 * (k % 2)}, {"amount", kGift}}),
                  request_line("POST", "/api/expenses",
                               {{"expense_date", day}, {"account_id", 2}, {"amount", kCost}, {"description", "x"}})}) {
                json r = writer.send(line);
                if (r["ok"] != true) {
                    write_failure = r.dump();
                    stop = true;
                }
            }
            ++pairs;
        }
    });

    const std::pair<const char*, json> reports[] = {
        {"/api/reports/period", {{"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}}},
        {"/api/reports/dashboard", {{"year", 2024}}},
        {"/api/budgets", {{"year", 2024}}},
        {"/api/reports/opening-balance", {{"date", "2025-01-01"}}},
        {"/api/settings/data-period", json::object()},
    };
    // The writer is well under way before the first read.
    while (pairs < 20 && !stop) std::this_thread::yield();
    std::map<std::string, std::string> faults;  // the first of each report
    int reads = 0;
    for (int round = 0; round < 300 && !stop; ++round) {
        for (const auto& [path, params] : reports) {
            json reply = reader.send(params_line(path, params));
            ++reads;
            std::string fault = reply["ok"] == true ? fault_in(path, reply["value"]["data"]) : reply.dump();
            if (!fault.empty()) faults.try_emplace(path, fault);
        }
    }
    const int written_while_reading = pairs;
    stop = true;
    writes.join();
    EXPECT_EQ(write_failure, "");
    EXPECT_EQ(reads, 300 * int(std::size(reports)));
    EXPECT_GT(written_while_reading, 100);
    for (const auto& [path, fault] : faults) ADD_FAILURE() << path << ": " << fault;
    writer.finish();
    reader.finish();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace selvane::testing
