// Builds a realistic book for benchmarks: a three-level chart of about 300
// accounts, 2,000 members in families, and offerings and expenses spread over
// ten years, written through the same functions the request handlers use, so
// every record has its journal entry and cash-book row.
//
//   selvane::bench::BookSize size;           // defaults: the full-size book
//   auto book = selvane::bench::build_book(dir, size);
//   api_request(*book->app, {...});
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "books/donations.h"
#include "books/expenses.h"
#include "main/app.h"
#include "main/router.h"
#include "store/dates.h"

namespace selvane::bench {

struct BookSize {
    int income_groups = 3, income_sections = 4, income_items = 10;     // 135 income accounts
    int expense_groups = 3, expense_sections = 5, expense_items = 10;  // 168 expense accounts
    int members = 2000;
    int offerings = 100000;
    int expenses = 20000;
    int first_year = 2015;
    int years = 10;
    uint32_t seed = 20240101;
};

struct Book {
    std::unique_ptr<AppState> app;
    std::vector<int64_t> income_accounts;   // leaves
    std::vector<int64_t> expense_accounts;  // leaves
    std::vector<int64_t> members;
    std::vector<std::string> days;  // every calendar day of the book, in order
    Db& db() { return *app->db; }
    const std::string& first_day() const { return days.front(); }
    const std::string& last_day() const { return days.back(); }
};

namespace detail {

inline std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

inline Result<int64_t> insert_account(Db& db, const std::string& code, const std::string& name, const char* type,
                                      int level, std::optional<int64_t> parent) {
    TRY(
        db.run("INSERT INTO account_structure (account_code, account_name, account_type, gwan_code, hang_code, "
               "mok_code, level, parent_id, is_active, sort_order) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 0)",
               {code, name, std::string(type), code.substr(0, 2), code.substr(2, 2), code.substr(4, 2), int64_t(level),
                sql_opt(parent)}));
    return db.last_insert_rowid();
}

// One tree of 관 (GG0000), 항 (GGHH00) and 목 (GGHHMM) accounts; returns the leaves.
inline Result<std::vector<int64_t>> insert_chart(Db& db, const char* type, int first_group, int groups, int sections,
                                                 int items) {
    std::vector<int64_t> leaves;
    for (int g = 0; g < groups; ++g) {
        std::string gg = two(first_group + g);
        int64_t gid = TRY(insert_account(db, gg + "0000", std::string(type) + " 관 " + gg, type, 1, std::nullopt));
        for (int h = 1; h <= sections; ++h) {
            std::string hh = gg + two(h);
            int64_t hid = TRY(insert_account(db, hh + "00", std::string(type) + " 항 " + hh, type, 2, gid));
            for (int m = 1; m <= items; ++m) {
                std::string code = hh + two(m);
                leaves.push_back(TRY(insert_account(db, code, std::string(type) + " 목 " + code, type, 3, hid)));
            }
        }
    }
    return leaves;
}

inline Result<std::vector<int64_t>> insert_members(Db& db, int count) {
    std::vector<int64_t> ids;
    Transaction tx = TRY(Transaction::begin(db));
    int64_t head = 0;
    for (int k = 1; k <= count; ++k) {
        // Families of three: a head and two members pointing to it.
        SqlValue family = k % 3 == 1 ? sql_null() : SqlValue(head);
        std::string code = std::to_string(k);
        code = "M" + std::string(code.size() < 4 ? 4 - code.size() : 0, '0') + code;
        TRY(db.run("INSERT INTO members (member_code, name, family_head_id, is_active) VALUES (?, ?, ?, 1)",
                   {code, "교인" + std::to_string(k), family}));
        int64_t id = db.last_insert_rowid();
        if (k % 3 == 1) head = id;
        ids.push_back(id);
    }
    TRY_S(tx.commit());
    return ids;
}

inline std::vector<std::string> calendar(int first_year, int years) {
    std::vector<std::string> days;
    for (int y = first_year; y < first_year + years; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= last_day(y, m); ++d) days.push_back(format_ymd({y, m, d}));
    return days;
}

}  // namespace detail

inline const char* const kMethods[] = {"cash", "cash", "cash", "card", "bank_transfer", "check", "transfer", "other"};

// Offerings and expenses spread evenly over `days` (in order), as a church
// enters them: in date order, so adding stays on the append path. Each goes
// through the handlers' own functions, with its journal entry and cash-book row.
inline Status add_records(Book& book, const std::vector<std::string>& days, int offerings, int expenses,
                          std::mt19937& rng) {
    Db& db = book.db();
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    const int64_t total = int64_t(offerings) + expenses;
    const size_t ndays = days.size();
    int offerings_left = offerings, expenses_left = expenses;
    for (int64_t k = 0; k < total; ++k) {
        const std::string& day = days[size_t(k * int64_t(ndays) / total)];
        bool is_offering = pick(size_t(offerings_left + expenses_left)) < size_t(offerings_left);
        const char* method = kMethods[pick(std::size(kMethods))];
        if (is_offering) {
            --offerings_left;
            json body = {{"donation_date", day},
                         {"account_id", book.income_accounts[pick(book.income_accounts.size())]},
                         {"amount", double(1000 * (1 + pick(200)))},
                         {"payment_method", method}};
            if (pick(10) < 8) body["member_id"] = book.members[pick(book.members.size())];
            else body["donor_name"] = "방문자";
            TRY(add_donation(db, body));
        } else {
            --expenses_left;
            json body = {{"expense_date", day},
                         {"account_id", book.expense_accounts[pick(book.expense_accounts.size())]},
                         {"amount", double(1000 * (1 + pick(500)))},
                         {"vendor_name", "거래처" + std::to_string(pick(50))},
                         {"description", "지출"},
                         {"payment_method", method}};
            TRY(add_expense(db, body));
        }
    }
    return {};
}

// A fresh data root with the chart and the members of `size` and no records
// yet; the engine does not wait for the disk until `finish_book`.
inline Result<Book> start_book(const std::filesystem::path& root, const BookSize& size = {}) {
    Book book;
    book.app = TRY(setup_app(root));
    Db& db = book.db();
    TRY_S(db.exec("PRAGMA synchronous=OFF"));
    {
        Transaction tx = TRY(Transaction::begin(db));
        book.income_accounts =
            TRY(detail::insert_chart(db, "income", 10, size.income_groups, size.income_sections, size.income_items));
        book.expense_accounts = TRY(
            detail::insert_chart(db, "expense", 50, size.expense_groups, size.expense_sections, size.expense_items));
        TRY_S(tx.commit());
    }
    book.members = TRY(detail::insert_members(db, size.members));
    book.days = detail::calendar(size.first_year, size.years);
    return book;
}

inline Status finish_book(Book& book) { return book.db().exec("PRAGMA synchronous=NORMAL"); }

// Builds the book on a fresh data root, its records spread over all its days.
inline Result<Book> build_book(const std::filesystem::path& root, const BookSize& size = {}) {
    Book book = TRY(start_book(root, size));
    std::mt19937 rng(size.seed);
    TRY_S(add_records(book, book.days, size.offerings, size.expenses, rng));
    TRY_S(finish_book(book));
    return book;
}

}  // namespace selvane::bench
