// Changes before the last day leave the later balances to one recomputation
// before they are read: the mark in the file, the readers that settle it, the
// routes that leave it, and the open path that repairs a file left with one.
#include <random>

#include "books/cashbook.h"
#include "support/books_support.h"
#include "support/exchange_support.h"
#include "main/open_books.h"
#include "store/base64.h"
#include "store/queries.h"
#include "store/schema.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

// The stored balances of a database, as they are, without settling.
std::vector<double> stored_balances(Db& d) {
    std::vector<double> out;
    auto rows = qs(d, "SELECT balance FROM cash_book ORDER BY substr(transaction_date,1,10), id");
    EXPECT_TRUE(rows.ok()) << rows.text();
    if (rows.ok())
        for (const json& r : rows.value()) out.push_back(r["balance"].get<double>());
    return out;
}

// The balances the balance rule gives the rows of a database.
std::vector<double> running_balances(Db& d) {
    std::vector<double> out;
    auto rows = qs(d, "SELECT income_amount, expense_amount FROM cash_book ORDER BY substr(transaction_date,1,10), id");
    EXPECT_TRUE(rows.ok()) << rows.text();
    double run = 0;
    if (rows.ok())
        for (const json& r : rows.value()) {
            run += r["income_amount"].get<double>() - r["expense_amount"].get<double>();
            out.push_back(run);
        }
    return out;
}

std::optional<std::string> mark_in(Db& d) {
    auto m = stale_balances_from(d);
    EXPECT_TRUE(m.ok()) << m.text();
    return m.ok() ? m.value() : std::nullopt;
}

// A copy the program wrote holds right balances and no mark.
void expect_settled_file(const fs::path& file) {
    SCOPED_TRACE(file.string());
    auto copy = Db::open(file.string());
    ASSERT_TRUE(copy.ok()) << copy.text();
    EXPECT_EQ(mark_in(*copy.value()), std::nullopt);
    EXPECT_EQ(stored_balances(*copy.value()), running_balances(*copy.value()));
}

// The balances of a cash-book list reply run from 0 in its order.
void expect_reply_runs(const json& rows) {
    double run = 0;
    for (const json& r : rows) {
        run += r["income_amount"].get<double>() - r["expense_amount"].get<double>();
        EXPECT_NEAR(r["balance"].get<double>(), run, 1e-6) << r.dump();
    }
}

const json kWholeBook = {{"start_date", "1900-01-01"}, {"end_date", "2999-12-31"}};

class StaleBalances : public BooksFixture {
protected:
    std::optional<std::string> mark() { return mark_in(db()); }
    // A batch behind the program's back.
    void exec(const std::string& batch) { ::selvane::testing::sql(db(), batch); }

    // Three days of books and then an offering before them: a mark, and
    // stored balances that do not run yet.
    void back_dated_book() {
        offering("2024-03-01", 100);
        expense("2024-03-02", 30);
        offering("2024-03-03", 50);
        offering("2024-02-01", 7);
        ASSERT_EQ(mark(), "2024-02-01");
        ASSERT_NE(stored_balances(db()), running_balances(db()));
    }

    void expect_settled() {
        EXPECT_EQ(mark(), std::nullopt);
        EXPECT_EQ(stored_balances(db()), running_balances(db()));
    }
};

TEST_F(StaleBalances, WritesMarkTheEarliestStaleDayAndTheEntryRoutesLeaveIt) {
    int64_t a = offering("2024-03-01", 100);
    offering("2024-03-05", 20);
    EXPECT_EQ(mark(), std::nullopt);  // appends keep every balance right at once
    offering("2024-03-03", 5);
    EXPECT_EQ(mark(), "2024-03-03");
    int64_t e = expense("2024-03-02", 1);
    EXPECT_EQ(mark(), "2024-03-02");
    offering("2024-03-04", 2);  // back-dated, but later than the mark
    offering("2024-03-09", 3);  // an append under the mark
    EXPECT_EQ(mark(), "2024-03-02");
    // A change recomputes from the earlier of its two days, a deletion from its day.
    ok("PUT", "/api/donations/" + std::to_string(a), nullptr,
       {{"donation_date", "2024-03-10"}, {"account_id", income_}, {"amount", 100}, {"donor_name", "김"}});
    EXPECT_EQ(mark(), "2024-03-01");
    ok("DELETE", "/api/expenses/" + std::to_string(e));
    EXPECT_EQ(mark(), "2024-03-01");

    // What the entry screens read while records are entered leaves the mark.
    const json year = {{"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}};
    for (auto [path, params] : {std::pair{"/api/donations", year},
                                {"/api/donations/count", year},
                                {"/api/expenses", year},
                                {"/api/cashbook/count", year},
                                {"/api/members", json()},
                                {"/api/accounts", json()},
                                {"/api/journal", year},
                                {"/api/reports/dashboard", json{{"year", 2024}}},
                                {"/api/reports/period", year},
                                {"/api/settings/data-period", json()}}) {
        ok("GET", path, params);
        EXPECT_EQ(mark(), "2024-03-01") << path;
    }
    json rows = ok("GET", "/api/cashbook", kWholeBook);
    expect_settled();
    expect_reply_runs(rows);
    EXPECT_EQ(rows.size(), 5u);
    expect_in_step();
}

TEST_F(StaleBalances, EveryReaderOfBalancesSeesThemRight) {
    struct Case {
        const char* what;
        const char* method;
        const char* path;
        json params;
        std::function<void(const json&)> check;
    };
    const Case cases[] = {
        {"cash-book list", "GET", "/api/cashbook", kWholeBook, expect_reply_runs},
        {"cash-book summary", "GET", "/api/cashbook/summary", kWholeBook,
         [&](const json& r) { EXPECT_EQ(r["current_balance"], running_balances(db()).back()); }},
        {"consistency report", "GET", "/api/maintenance/consistency", nullptr,
         [](const json& r) { EXPECT_EQ(r["ok"], true) << r.dump(); }},
        {"recalculation", "POST", "/api/maintenance/recalc-cash", nullptr,
         [](const json& r) {
             EXPECT_EQ(r, (json{{"success", true}, {"message", "cash_book recalculated"}}));
         }},
        {"manual backup", "POST", "/api/backup/save", nullptr,
         [](const json& r) { expect_settled_file(r["saved_path"].get<std::string>()); }},
        {"download", "GET", "/api/backup/download", nullptr, nullptr},
        {"safety copy before a reset", "POST", "/api/backup/reset-clean", nullptr,
         [](const json& r) { expect_settled_file(r["backup_file"].get<std::string>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        back_dated_book();
        if (std::string(c.path) == "/api/backup/download") {
            json reply = envelope(c.method, c.path);
            fs::path file = root_ / "downloaded.db";
            spit(file, base64_decode(reply["binary_base64"].get<std::string>()).value());
            expect_settled_file(file);
        } else {
            c.check(ok(c.method, c.path, c.params));
        }
        expect_settled();
    }
}

// The books that a restore replaces are not settled first (they may be past
// settling): the safety copy holds them as they were, mark and all, and
// whoever opens it reads right balances.
TEST_F(StaleBalances, RestoreKeepsTheReplacedBooksAsTheyWereAndRepairsTheRestoredFile) {
    // The file to restore was left with a mark and the stale rows under it.
    fs::path other = root_ / "other.db";
    {
        auto d = open_books(other.string());
        ASSERT_TRUE(d.ok()) << d.text();
        ::selvane::testing::sql(*d.value(), R"SQL(
INSERT INTO cash_book (transaction_date, transaction_type, description, income_amount, expense_amount, balance)
  VALUES ('2024-05-01', 'income', 'a', 10, 0, 10), ('2024-05-03', 'income', 'b', 5, 0, 15),
         ('2024-05-02', 'expense', 'c', 0, 4, 0);
INSERT INTO system_settings (setting_key, setting_value) VALUES ('cash_balance_stale_from', '2024-05-02');
)SQL");
    }
    back_dated_book();
    const std::vector<double> stale = stored_balances(db());
    json r = ok("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(other)));
    {
        auto copy = Db::open(r["backup_file"].get<std::string>());
        ASSERT_TRUE(copy.ok());
        EXPECT_EQ(mark_in(*copy.value()), "2024-02-01");
        EXPECT_EQ(stored_balances(*copy.value()), stale);
    }
    fs::path opened = root_ / "opened.db";
    fs::copy_file(r["backup_file"].get<std::string>(), opened);
    {
        auto copy = open_books(opened.string());
        ASSERT_TRUE(copy.ok()) << copy.text();
    }
    expect_settled_file(opened);
    expect_settled();
    EXPECT_EQ(stored_balances(db()), (std::vector<double>{10, 6, 11}));
}

TEST_F(StaleBalances, AMarkStoredAsAnyValueIsReadAndTheNextMarkReplacesIt) {
    // What a restored file may hold under the key: a value that is not a day
    // stands for the whole book.
    const struct {
        const char* what;
        const char* value;
    } cases[] = {
        {"a blob", "X'323032342D30352D3032'"},
        {"an integer", "20240502"},
        {"a real", "2.5"},
        {"garbage", "'soon'"},
        {"an empty text", "''"},
        {"NULL", "NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ok("POST", "/api/backup/reset-clean");
        int64_t gift = offering("2024-05-01", 10);
        expense("2024-05-03", 4);
        int64_t late = offering("2024-05-05", 5);
        fs::path saved = ok("POST", "/api/backup/save")["saved_path"].get<std::string>();
        {
            auto d = Db::open(saved.string());
            ASSERT_TRUE(d.ok()) << d.text();
            ::selvane::testing::sql(*d.value(), std::string("UPDATE cash_book SET balance = 0;"
                                                            "INSERT INTO system_settings (setting_key, setting_value) "
                                                            "VALUES ('cash_balance_stale_from', ") +
                                                    c.value + ");");
        }
        ok("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(saved)));
        offering("2024-05-02", 7);
        ok("PUT", "/api/donations/" + std::to_string(gift), nullptr,
           {{"donation_date", "2024-04-30"}, {"account_id", income_}, {"amount", 11}, {"donor_name", "김"}});
        ok("DELETE", "/api/donations/" + std::to_string(late));
        json rows = ok("GET", "/api/cashbook", kWholeBook);
        expect_reply_runs(rows);
        EXPECT_EQ(rows.size(), 3u);
        expect_settled();
        expect_in_step();
        if (HasFailure()) break;
    }
}

TEST_F(StaleBalances, ImportSettlesTheLiveBooksFirstAndKeepsTheImportedBalances) {
    fs::path old = root_ / "v31.db";
    make_v31(old);
    {
        auto d = Db::open(old.string());
        ASSERT_TRUE(d.ok());
        ::selvane::testing::sql(*d.value(), "UPDATE cash_book SET balance = 12345");  // an old book's own figure
    }
    offering("2024-03-01", 100);
    offering("2023-01-01", 7);  // marks a day before the imported row
    ASSERT_EQ(mark(), "2023-01-01");
    json r = ok("POST", "/api/backup/import-v31", nullptr, nullptr, upload(slurp(old)));
    expect_settled_file(r["backup_file"].get<std::string>());
    EXPECT_EQ(mark(), std::nullopt);
    json rows = ok("GET", "/api/cashbook", kWholeBook);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["balance"], 12345.0);
}

TEST_F(StaleBalances, OpeningAFileLeftWithAMarkSettlesIt) {
    struct Case {
        const char* what;
        const char* damage;  // what a crash after a committed back-dated write leaves
    };
    const Case cases[] = {
        {"a back-dated row not yet recomputed",
         "INSERT INTO cash_book (transaction_date, transaction_type, description, income_amount, balance) "
         "VALUES ('2024-01-15', 'income', 'x', 9, 0);"
         "INSERT INTO system_settings (setting_key, setting_value) VALUES ('cash_balance_stale_from', '2024-01-15');"},
        {"a mark without a day stands for the whole book",
         "UPDATE cash_book SET balance = -1;"
         "INSERT INTO system_settings (setting_key, setting_value) VALUES ('cash_balance_stale_from', NULL);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        offering("2024-01-10", 100);
        expense("2024-01-20", 30);
        ok("GET", "/api/cashbook/summary", kWholeBook);
        exec(c.damage);
        ASSERT_NE(mark(), std::nullopt);
        reopen();
        expect_settled();
    }
}

TEST_F(StaleBalances, ABookThatCannotBeSettledStillOpensAndItsReadersSayWhy) {
    back_dated_book();
    exec(
        "CREATE TRIGGER no_rewrite BEFORE UPDATE OF balance ON cash_book BEGIN SELECT RAISE(ABORT, 'balances locked'); "
        "END;");
    reopen();
    EXPECT_EQ(mark(), "2024-02-01");
    EXPECT_EQ(err("GET", "/api/cashbook/summary", kWholeBook), "balances locked");
    EXPECT_EQ(mark(), "2024-02-01");
    exec("DROP TRIGGER no_rewrite;");
    ok("GET", "/api/cashbook/summary", kWholeBook);
    expect_settled();
}

// Another copy of the program that marks the books again after every
// settling (a trigger plays it here) makes each way of settling give up after
// a few turns with a text, and leaves the connection free.
TEST_F(StaleBalances, SettlingGivesUpWhenTheBooksAreMarkedAgainAtEveryTurn) {
    const struct {
        const char* what;
        const char* method;
        const char* path;
    } cases[] = {
        {"the router's", "GET", "/api/cashbook/summary"},
        {"the rebuild's", "POST", "/api/maintenance/recalc-cash"},
        {"the reset's", "POST", "/api/backup/reset-clean"},
    };
    back_dated_book();
    exec(
        "CREATE TRIGGER mark_again AFTER DELETE ON system_settings WHEN OLD.setting_key = 'cash_balance_stale_from' "
        "BEGIN INSERT INTO system_settings (setting_key, setting_value) VALUES (OLD.setting_key, OLD.setting_value); "
        "END;");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(err(c.method, c.path, kWholeBook), kSettleGaveUp);
        EXPECT_FALSE(db().in_transaction());
        EXPECT_EQ(mark(), "2024-02-01");
    }
    exec("DROP TRIGGER mark_again;");
    ok("GET", "/api/cashbook/summary", kWholeBook);
    expect_settled();
}

TEST_F(StaleBalances, AnotherCopyOfTheProgramOnTheSameFileHonoursTheMark) {
    auto other = setup_app(root_);
    ASSERT_TRUE(other.ok()) << other.text();
    auto ask = [&](const std::string& path, const json& params) {
        auto r = api_request(*other.value(), ApiRequest{"GET", path, params, nullptr, {}});
        EXPECT_TRUE(r.ok()) << r.text();
        return r.ok() ? r.value().data : json();
    };
    back_dated_book();  // written by this copy
    expect_reply_runs(ask("/api/cashbook", kWholeBook));
    expect_settled();
    offering("2024-01-01", 3);
    EXPECT_EQ(ask("/api/maintenance/consistency", nullptr)["ok"], true);
    expect_settled();
}

TEST_F(StaleBalances, AWriteWhoseMarkDoesNotLandIsRefusedWhole) {
    offering("2024-03-01", 100);
    exec("CREATE TRIGGER foreign_skip BEFORE INSERT ON system_settings BEGIN SELECT RAISE(IGNORE); END;");
    const json before = snapshot();
    EXPECT_EQ(err("POST", "/api/donations", nullptr,
                  {{"donation_date", "2024-02-01"}, {"account_id", income_}, {"amount", 5}, {"donor_name", "김"}}),
              "no row was written to system_settings");
    EXPECT_EQ(snapshot(), before);
    offering("2024-03-02", 1);  // appends need no mark
    expect_settled();
}

// Random back-dated adds, changes and deletions, interleaved with reads,
// backups and restarts: whatever reads balances sees the balance rule.
TEST_F(StaleBalances, InterleavedWritesReadsBackupsAndRestartsAgreeWithTheBalanceRule) {
    std::mt19937 rng(14);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto day = [&] { return "2024-0" + std::to_string(1 + pick(9)) + "-1" + std::to_string(pick(10)); };
    std::vector<std::pair<std::string, int64_t>> records;  // route and id
    for (int step = 0; step < 300; ++step) {
        int what = pick(20);
        if (what < 9 || records.empty()) {
            bool gift = pick(3) > 0;
            int64_t id = gift ? offering(day(), 1 + pick(1000)) : expense(day(), 1 + pick(500));
            records.push_back({gift ? "/api/donations/" : "/api/expenses/", id});
        } else if (what < 12) {
            auto& [route, id] = records[size_t(pick(int(records.size())))];
            bool gift = route == "/api/donations/";
            json body = {{gift ? "donation_date" : "expense_date", day()},
                         {"account_id", gift ? income_ : expense_},
                         {"amount", 1 + pick(1000)},
                         {"description", "바뀜"}};
            ok("PUT", route + std::to_string(id), nullptr, body);
        } else if (what < 14) {
            size_t k = size_t(pick(int(records.size())));
            ok("DELETE", records[k].first + std::to_string(records[k].second));
            records.erase(records.begin() + long(k));
        } else if (what < 17) {
            json rows = ok("GET", "/api/cashbook", kWholeBook);
            expect_reply_runs(rows);
            EXPECT_EQ(rows.size(), records.size());
            expect_settled();
        } else if (what < 19) {
            expect_settled_file(ok("POST", "/api/backup/save")["saved_path"].get<std::string>());
        } else {
            reopen();
            expect_settled();
        }
        if (HasFailure()) FAIL() << "at step " << step;
    }
    expect_in_step();
}

}  // namespace
}  // namespace selvane::testing
