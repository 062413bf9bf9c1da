#include "reports/ledger_scans.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "store/money.h"
#include "store/tables.h"

namespace selvane {

namespace {

// A number the way SQL arithmetic reads a column: NULL as 0, text by its
// leading number.
double num(const Stmt& st, int col) { return st.as_f64(col); }

// An integer key for a stored value that compares equal to an integer (an
// INTEGER, or a REAL without fraction), else nothing.
std::optional<int64_t> integer_key(const Stmt& st, int col) {
    switch (st.storage_class(col)) {
        case StorageClass::Integer:
            return st.as_i64(col);
        case StorageClass::Real: {
            const double d = st.as_f64(col);
            if (d == std::floor(d) && d >= -9.2e18 && d <= 9.2e18) return int64_t(d);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// Any other stored value as a grouping key: its storage class and its text.
std::string other_key(const Stmt& st, int col) {
    const StorageClass type = st.storage_class(col);
    return std::to_string(int(type)) + ":" + st.as_text(col);
}

}  // namespace

Result<int64_t> unbalanced_journals(Db& db) {
    Stmt st = TRY(db.prepare("SELECT journal_id, debit_amount, credit_amount FROM journal_details"));
    // The lines of one entry are written together, so in table order they come
    // in runs of one journal id; runs are merged by id afterwards.
    std::vector<std::pair<int64_t, LineSums>> runs;
    std::map<std::string, LineSums> others;
    while (TRY(st.step())) {
        LineSums* sums;
        if (auto id = integer_key(st, 0)) {
            if (runs.empty() || runs.back().first != *id) runs.emplace_back(*id, LineSums{});
            sums = &runs.back().second;
        } else {
            sums = &others[other_key(st, 0)];
        }
        sums->add(num(st, 1), num(st, 2));
    }
    auto by_id = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(runs.begin(), runs.end(), by_id)) std::stable_sort(runs.begin(), runs.end(), by_id);
    int64_t count = 0;
    for (size_t k = 0; k < runs.size();) {
        LineSums total = runs[k].second;
        size_t next = k + 1;
        for (; next < runs.size() && runs[next].first == runs[k].first; ++next)
            total.add(runs[next].second.debit, runs[next].second.credit);
        count += !total.balanced();
        k = next;
    }
    for (const auto& [key, sums] : others) count += !sums.balanced();
    return count;
}

Result<int64_t> cash_balance_mismatches(Db& db) {
    Stmt st = TRY(
        db.prepare("SELECT " + day_expr(kCashBook) + ", id, income_amount, expense_amount, balance FROM cash_book"));
    struct Row {
        BookPlace place;
        double delta, balance;
    };
    std::vector<Row> rows;
    while (TRY(st.step())) {
        // The class is read before the text read converts the value.
        const DayClass day = day_class(st.storage_class(0));
        rows.push_back({{day, st.as_text(0), st.as_i64(1)}, num(st, 2) - num(st, 3), num(st, 4)});
    }
    auto in_order = [](const Row& a, const Row& b) { return before_in_book(a.place, b.place); };
    if (!std::is_sorted(rows.begin(), rows.end(), in_order)) std::sort(rows.begin(), rows.end(), in_order);
    double running = 0;
    int64_t count = 0;
    for (const Row& r : rows) {
        running += r.delta;
        count += !sums_agree(r.balance, running);
    }
    return count;
}

}  // namespace selvane
