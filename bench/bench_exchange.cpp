// Times the backup, download, restore and reset of a book of ten years with
// 100,000 offerings and 20,000 expenses (each with its journal entry of two
// lines and its cash-book row). Every operation runs under the request lock,
// so each time is how long the lock is held. Target: under one second each.
//
//   ./build/bench_exchange [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "main/api.h"
#include "main/app.h"
#include "store/errors.h"

using namespace selvane;
namespace fs = std::filesystem;

namespace {

const char kFill[] = R"SQL(
BEGIN;
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 40)
INSERT INTO account_structure (id, account_code, account_name, account_type, gwan_code, level)
  SELECT k, printf('%02d0000', k), '계정' || k, CASE WHEN k <= 20 THEN 'income' ELSE 'expense' END,
         printf('%02d', k), 1 FROM n;
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 2000)
INSERT INTO members (id, member_code, name, phone, address)
  SELECT k, printf('M%04d', k), '교인' || k, '010-0000-' || printf('%04d', k), '서울시 어딘가 ' || k FROM n;
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 120000)
INSERT INTO journal_entries (id, entry_date, entry_number, description, total_amount, entry_type, reference_type, reference_id)
  SELECT k, date('2016-01-01', '+' || (k * 3652 / 120000) || ' days'),
         strftime('%Y%m%d', date('2016-01-01', '+' || (k * 3652 / 120000) || ' days')) || printf('-%06d', k),
         CASE WHEN k <= 100000 THEN '헌금' ELSE '지출' END, 10000 + k % 90000,
         CASE WHEN k <= 100000 THEN 'donation' ELSE 'expense' END,
         CASE WHEN k <= 100000 THEN 'donation' ELSE 'expense' END,
         CASE WHEN k <= 100000 THEN k ELSE k - 100000 END FROM n;
INSERT INTO journal_details (journal_id, account_id, debit_amount, credit_amount, line_order)
  SELECT id, 41, total_amount, 0, 1 FROM journal_entries;
INSERT INTO journal_details (journal_id, account_id, debit_amount, credit_amount, line_order)
  SELECT id, 1 + id % 40, 0, total_amount, 2 FROM journal_entries;
INSERT INTO donations (id, donation_date, member_id, account_id, amount, payment_method, journal_id)
  SELECT reference_id, entry_date, 1 + id % 2000, 1 + id % 20, total_amount, 'cash', id
  FROM journal_entries WHERE entry_type = 'donation';
INSERT INTO expenses (id, expense_date, account_id, amount, vendor_name, description, journal_id)
  SELECT reference_id, entry_date, 21 + id % 20, total_amount, '거래처', description, id
  FROM journal_entries WHERE entry_type = 'expense';
INSERT INTO cash_book (transaction_date, transaction_type, description, income_amount, expense_amount, balance,
                       reference_type, reference_id, journal_id)
  SELECT entry_date, CASE WHEN entry_type = 'donation' THEN 'income' ELSE 'expense' END, description,
         CASE WHEN entry_type = 'donation' THEN total_amount ELSE 0 END,
         CASE WHEN entry_type = 'expense' THEN total_amount ELSE 0 END, 0, reference_type, reference_id, id
  FROM journal_entries ORDER BY entry_date, id;
COMMIT;
)SQL";

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

ApiRequest request_of(const char* method, const char* path, std::vector<UploadFile> files = {}) {
    return ApiRequest{method, path, nullptr, nullptr, std::move(files)};
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    fs::path root = fs::temp_directory_path() / ("selvane-bench-exchange-" + std::to_string(getpid()));
    fs::remove_all(root);
    auto app_r = setup_app(root);
    if (!app_r.ok()) {
        fprintf(stderr, "setup failed: %s\n", app_r.text().c_str());
        return 1;
    }
    AppState& app = *app_r.value();
    auto t0 = std::chrono::steady_clock::now();
    if (Status st = app.db->exec(kFill); !st.ok()) {
        fprintf(stderr, "fill failed: %s\n", st.text().c_str());
        return 1;
    }
    printf("book filled in %.0f ms: %.1f MiB\n", ms_since(t0),
           double(fs::file_size(app.db_path) + fs::file_size(app.db_path.string() + "-wal")) / (1 << 20));

    std::map<std::string, std::vector<double>> times;
    // The request is built before the clock starts, as the page's request is
    // parsed before the lock is taken.
    auto timed = [&](const char* label, const ApiRequest& req) -> Result<Reply> {
        auto t = std::chrono::steady_clock::now();
        auto r = api_request(app, req);
        times[label].push_back(ms_since(t));
        if (!r.ok()) fprintf(stderr, "%s failed: %s\n", label, r.text().c_str());
        return r;
    };
    for (int k = 0; k < runs; ++k) {
        auto saved = timed("backup save", request_of("POST", "/api/backup/save"));
        if (!saved.ok()) return 1;
        std::string bytes = slurp(saved.value().data["saved_path"].get<std::string>());
        if (k == 0) printf("database file: %.1f MiB\n", double(bytes.size()) / (1 << 20));
        if (!timed("backup download", request_of("GET", "/api/backup/download")).ok()) return 1;
        const ApiRequest restore = request_of("POST", "/api/backup/restore", {UploadFile{"books.db", base64_encode(bytes)}});
        if (!timed("restore", restore).ok()) return 1;
        if (!timed("reset", request_of("POST", "/api/backup/reset-clean")).ok()) return 1;
        // Refill for the next run.
        if (!api_request(app, restore).ok()) return 1;
        fs::remove_all(root / "backups");
    }
    bool all_ok = true;
    printf("%-18s %10s %10s   (lock held; %d runs)\n", "operation", "median ms", "max ms", runs);
    for (auto& [label, v] : times) {
        double mx = *std::max_element(v.begin(), v.end());
        all_ok = all_ok && mx < 1000.0;
        printf("%-18s %10.1f %10.1f %s\n", label.c_str(), median(v), mx, mx < 1000.0 ? "" : "  OVER 1 s");
    }
    app_r.value().reset();
    fs::remove_all(root);
    printf("%s\n", all_ok ? "all under one second" : "some operation held the lock for a second or more");
    return all_ok ? 0 : 2;
}
