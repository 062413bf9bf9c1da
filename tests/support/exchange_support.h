// Helpers of the backup and exchange tests: uploads, file reads, books filled
// with plain SQL, and version 3.1 fixture files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "store/base64.h"
#include "store/db.h"
#include "store/errors.h"
#include "app_support.h"

namespace selvane::testing {

// Wraps raw bytes as a one-element files array in the form an upload request carries: a filename,
// books.db unless given, and the content in base64.
inline json upload(const std::string& bytes, const std::string& name = "books.db") {
    return json::array({json{{"filename", name}, {"content_base64", base64_encode(bytes)}}});
}

// Returns the file's bytes unchanged; binary mode keeps every byte, line ends included, so the
// result can be searched and patched byte for byte.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the file with exactly these bytes; trunc drops any longer earlier content, so a patched
// copy from slurp is written back at the same length.
inline void spit(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A failed count is recorded as a test failure without stopping the test, and -1 is returned so a
// comparison with an expected count fails too. The table name is pasted into the SQL as given.
inline int64_t count(Db& db, const std::string& table) {
    auto n = db.one_i64("SELECT COUNT(*) FROM " + table);
    EXPECT_TRUE(n.ok()) << n.text();
    return n.ok() ? n.value() : -1;
}

// Shows the failing batch after the error. ASSERT_TRUE only returns from this helper, so the
// calling test keeps running unless it checks for a fatal failure itself.
inline void sql(Db& db, const std::string& batch) {
    auto st = db.exec(batch);
    ASSERT_TRUE(st.ok()) << st.text() << "\n" << batch;
}

// A small set of books straight into the tables: two accounts, a member, an
// offering and an expense with their journal entries and cash-book rows, a
// budget, a receipt and the church profile.
inline void seed_books(Db& db) {
    // Fixed ids tie the rows together: donation 1 and expense 1 name journals 1 and 2 and accounts
    // 1 and 2, and member 1 owns the donation, the annual total and the receipt. The cash-book
    // balance runs 50000, then 50000 − 20000 = 30000.
    sql(db, R"SQL(
INSERT INTO account_structure (id, account_code, account_name, account_type, gwan_code, level)
  VALUES (1, '100000', '헌금', 'income', '10', 1), (2, '500000', '관리비', 'expense', '50', 1);
INSERT INTO members (id, member_code, name) VALUES (1, 'M0001', '김철수'), (2, 'M0002', '이영희');
INSERT INTO journal_entries (id, entry_date, entry_number, description, total_amount, entry_type)
  VALUES (1, '2024-03-03', '20240303-0001', '주일헌금', 50000, 'donation'),
         (2, '2024-03-04', '20240304-0001', '전기요금', 20000, 'expense');
INSERT INTO journal_details (journal_id, account_id, debit_amount, credit_amount)
  VALUES (1, 1, 0, 50000), (2, 2, 20000, 0);
INSERT INTO donations (id, donation_date, member_id, account_id, amount, journal_id)
  VALUES (1, '2024-03-03', 1, 1, 50000, 1);
INSERT INTO expenses (id, expense_date, account_id, amount, description, journal_id)
  VALUES (1, '2024-03-04', 2, 20000, '전기요금', 2);
INSERT INTO cash_book (transaction_date, transaction_type, description, income_amount, expense_amount, balance)
  VALUES ('2024-03-03', 'income', '주일헌금', 50000, 0, 50000), ('2024-03-04', 'expense', '전기요금', 0, 20000, 30000);
INSERT INTO budget_plan (account_id, budget_year, planned_amount) VALUES (1, 2024, 1000000);
INSERT INTO member_annual_donations (member_id, tax_year, total_amount) VALUES (1, 2024, 50000);
INSERT INTO donation_receipts (receipt_number, member_id, tax_year, total_amount, issue_date)
  VALUES ('2024-0001', 1, 2024, 50000, '2025-01-10');
INSERT INTO church_settings (setting_key, setting_value) VALUES ('church_name', '은혜교회');
INSERT INTO system_settings (id, setting_key, setting_value) VALUES (1, 'ui_theme', 'light');
)SQL");
}

// A one-line fingerprint of the books: row counts of every table plus the
// names of the members, so "unchanged" can be checked in one comparison.
inline std::string fingerprint(Db& db) {
    // Counts go out in a fixed table order, so two fingerprints of the same books compare equal as
    // plain strings.
    std::string out;
    for (const char* t :
         {"account_structure", "budget_plan", "members", "journal_entries", "journal_details", "donations", "expenses",
          "cash_book", "church_settings", "member_annual_donations", "donation_receipts", "system_settings"}) {
        // When a count fails, its error text takes the place of the number, so the fingerprint
        // still differs from one of healthy books.
        auto n = db.one_i64(std::string("SELECT COUNT(*) FROM ") + t);
        out += std::string(t) + "=" + (n.ok() ? std::to_string(n.value()) : n.text()) + " ";
    }
    // group_concat over no rows is NULL, so COALESCE turns an empty members table into an empty
    // list; the subquery feeds the names in id order.
    auto names =
        db.one_text("SELECT COALESCE(group_concat(name, ','), '') FROM (SELECT name FROM members ORDER BY id)");
    // With seed_books this part reads members:김철수,이영희.
    out += "members:" + (names.ok() ? names.value() : names.text());
    return out;
}

// The shape of a version 3.1 database file.
struct V31Shape {
    // Each flag, true by default, keeps one part in the built file: photo_path and resident_number
    // are columns of members, approved_by and approved_date columns of expenses, and the last
    // three whole tables. Clearing one builds a file that lacks it.
    bool photo_path = true;
    bool resident_number = true;
    bool approved_by = true;
    bool approved_date = true;
    bool cash_book = true;
    bool budget_plan = true;
    bool church_settings = true;
};

// Builds a version 3.1 file at path with the given shape and a few rows.
inline void make_v31(const std::filesystem::path& path, const V31Shape& shape = {}) {
    // The old file is removed first, so the open starts from an empty database and the CREATE
    // TABLE statements below don't meet existing tables.
    std::filesystem::remove(path);
    auto opened = Db::open(path.string());
    // On failure ASSERT_TRUE returns from make_v31 before the opened database is used.
    ASSERT_TRUE(opened.ok()) << opened.text();
    Db& db = *opened.value();
    // Members and expenses are built as text so that optional columns can be left out; each
    // closing parenthesis is added only after them.
    std::string members =
        "CREATE TABLE members (id INTEGER PRIMARY KEY AUTOINCREMENT, member_code TEXT UNIQUE NOT NULL, name TEXT NOT "
        "NULL, phone TEXT, address TEXT, birth_date TEXT, baptism_date TEXT, join_date TEXT, family_head_id INTEGER, "
        "family_relation TEXT, is_active INTEGER DEFAULT 1, notes TEXT, created_date TEXT";
    if (shape.photo_path) members += ", photo_path TEXT";
    if (shape.resident_number) members += ", resident_number TEXT";
    members += ");";
    std::string expenses =
        "CREATE TABLE expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, expense_date TEXT NOT NULL, account_id INTEGER "
        "NOT NULL, amount REAL NOT NULL, vendor_name TEXT, description TEXT NOT NULL, payment_method TEXT, "
        "receipt_number TEXT, approval_status TEXT";
    if (shape.approved_by) expenses += ", approved_by TEXT";
    if (shape.approved_date) expenses += ", approved_date TEXT";
    // memo and journal_id always follow the approval columns, so their position changes with the
    // shape.
    expenses += ", memo TEXT, journal_id INTEGER);";
    // Creates the four tables every shape has, then the members and expenses definitions built
    // above.
    sql(db, R"SQL(
CREATE TABLE account_structure (id INTEGER PRIMARY KEY AUTOINCREMENT, account_code TEXT UNIQUE NOT NULL,
  account_name TEXT NOT NULL, account_type TEXT NOT NULL, gwan_code TEXT NOT NULL, hang_code TEXT, mok_code TEXT,
  level INTEGER NOT NULL, parent_id INTEGER, is_active INTEGER DEFAULT 1, sort_order INTEGER DEFAULT 0, description TEXT);
CREATE TABLE journal_entries (id INTEGER PRIMARY KEY AUTOINCREMENT, entry_date TEXT NOT NULL, entry_number TEXT
  UNIQUE NOT NULL, description TEXT NOT NULL, total_amount REAL NOT NULL, entry_type TEXT NOT NULL,
  reference_type TEXT, reference_id INTEGER, is_approved INTEGER DEFAULT 0);
CREATE TABLE journal_details (id INTEGER PRIMARY KEY AUTOINCREMENT, journal_id INTEGER NOT NULL, account_id INTEGER
  NOT NULL, debit_amount REAL DEFAULT 0, credit_amount REAL DEFAULT 0, description TEXT, line_order INTEGER DEFAULT 1);
CREATE TABLE donations (id INTEGER PRIMARY KEY AUTOINCREMENT, donation_date TEXT NOT NULL, member_id INTEGER,
  donor_name TEXT, account_id INTEGER NOT NULL, amount REAL NOT NULL, payment_method TEXT, receipt_number TEXT,
  worship_service TEXT, is_anonymous INTEGER, is_tax_deductible INTEGER, memo TEXT, journal_id INTEGER);
)SQL" + members +
                expenses);
    // These three tables are created, each with its rows, only when their flag is set, so a file
    // without them can be imported.
    if (shape.church_settings)
        sql(db,
            "CREATE TABLE church_settings (id INTEGER PRIMARY KEY AUTOINCREMENT, setting_key TEXT UNIQUE NOT NULL, "
            "setting_value TEXT);"
            "INSERT INTO church_settings (setting_key, setting_value) VALUES ('church_name', '옛교회'), "
            "('pastor_name', '박목사');");
    // The cash-book row has id 7 and the budget row id 3, not 1, so a test can tell whether ids
    // survive an import.
    if (shape.cash_book)
        sql(db,
            "CREATE TABLE cash_book (id INTEGER PRIMARY KEY AUTOINCREMENT, transaction_date TEXT NOT NULL, "
            "transaction_type TEXT NOT NULL, description TEXT NOT NULL, income_amount REAL DEFAULT 0, "
            "expense_amount REAL DEFAULT 0, balance REAL NOT NULL, reference_type TEXT, reference_id INTEGER, "
            "memo TEXT, journal_id INTEGER);"
            "INSERT INTO cash_book (id, transaction_date, transaction_type, description, income_amount, balance) "
            "VALUES (7, '2023-05-07', 'income', '주일헌금', 10000, 10000);");
    // The budget row names account 11 before that account is inserted; the table declares no
    // reference, so the order is accepted.
    if (shape.budget_plan)
        sql(db,
            "CREATE TABLE budget_plan (id INTEGER PRIMARY KEY AUTOINCREMENT, account_id INTEGER NOT NULL, "
            "budget_year INTEGER NOT NULL, budget_type TEXT, planned_amount REAL NOT NULL DEFAULT 0, jan_amount "
            "REAL, feb_amount REAL, mar_amount REAL, apr_amount REAL, may_amount REAL, jun_amount REAL, "
            "jul_amount REAL, aug_amount REAL, sep_amount REAL, oct_amount REAL, nov_amount REAL, dec_amount "
            "REAL, notes TEXT);"
            "INSERT INTO budget_plan (id, account_id, budget_year, planned_amount) VALUES (3, 11, 2023, 500000);");
    // Ids start at 5, 11, 21, 31, 41 and 51 rather than 1. Offerings 41 to 43 carry the
    // is_anonymous and is_tax_deductible pairs NULL/NULL, 1/0 and 0/1, with and without a payment
    // method; only expense 52 is approved.
    sql(db, R"SQL(
INSERT INTO account_structure (id, account_code, account_name, account_type, gwan_code, level)
  VALUES (11, '100000', '헌금', 'income', '10', 1), (12, '500000', '관리비', 'expense', '50', 1),
         (13, '510000', '사무비', 'expense', '51', 1);
INSERT INTO members (id, member_code, name) VALUES (5, 'M0005', '최옛날'), (9, 'M0009', '정옛날');
INSERT INTO journal_entries (id, entry_date, entry_number, description, total_amount, entry_type)
  VALUES (21, '2023-05-07', '20230507-0001', '주일헌금', 10000, 'donation');
INSERT INTO journal_details (id, journal_id, account_id, debit_amount, credit_amount) VALUES (31, 21, 11, 0, 10000);
INSERT INTO donations (id, donation_date, member_id, account_id, amount, payment_method, is_anonymous, is_tax_deductible)
  VALUES (41, '2023-05-07', 5, 11, 10000, 'transfer', NULL, NULL),
         (42, '2023-05-14', 9, 11, 20000, NULL, 1, 0),
         (43, '2023-05-21', 9, 11, 30000, 'card', 0, 1);
INSERT INTO expenses (id, expense_date, account_id, amount, description, payment_method, approval_status)
  VALUES (51, '2023-06-01', 12, 15000, '전기요금', 'transfer', NULL), (52, '2023-06-02', 13, 5000, '복사지', 'cash', 'approved');
)SQL");
    // Each update runs only when its column exists; the approver is set on expense 52 only when
    // both approval columns are present.
    if (shape.photo_path) sql(db, "UPDATE members SET photo_path = 'photos/member_5.jpg' WHERE id = 5;");
    if (shape.resident_number) sql(db, "UPDATE members SET resident_number = '800101-1' WHERE id = 5;");
    if (shape.approved_by && shape.approved_date)
        sql(db, "UPDATE expenses SET approved_by = '재정부장', approved_date = '2023-06-03' WHERE id = 52;");
}

// A version 3.1 file at path, its bytes, whose offerings' ids are in an
// index that names a row the table lacks: the engine's quick check does not
// compare an index with its table; the import's copy, which reads the
// offerings in id order through it, meets it as damage.
inline std::string v31_with_an_index_naming_a_missing_row(const std::filesystem::path& p) {
    // Builds the default shape first; the block below then rebuilds donations under a new layout.
    make_v31(p);
    {
        // The block ends this handle's life before the file's bytes are read and patched.
        auto db = Db::open(p.string());
        // Without INTEGER PRIMARY KEY, id becomes an ordinary column with its own index. SELECT
        // id, * puts each old id first, into rowid, so offering 41 is also row 41, as the cell
        // below expects.
        sql(*db.value(),
            "ALTER TABLE donations RENAME TO old_donations;"
            "CREATE TABLE donations (id INTEGER, donation_date TEXT NOT NULL, member_id INTEGER, donor_name TEXT, "
            "account_id INTEGER NOT NULL, amount REAL NOT NULL, payment_method TEXT, receipt_number TEXT, "
            "worship_service TEXT, is_anonymous INTEGER, is_tax_deductible INTEGER, memo TEXT, journal_id "
            "INTEGER);"
            "INSERT INTO donations (rowid, id, donation_date, member_id, donor_name, account_id, amount, "
            "payment_method, receipt_number, worship_service, is_anonymous, is_tax_deductible, memo, journal_id) "
            "SELECT id, * FROM old_donations;"
            "DROP TABLE old_donations; CREATE INDEX donations_by_id ON donations(id);");
    }
    std::string bytes = slurp(p);
    // The index cell of offering 41 (payload of 5 bytes: a record header
    // of 3, the id and the row id as one-byte integers) names row 127.
    const std::string cell = {'\x05', '\x03', '\x01', '\x01', '\x29', '\x29'};
    // A missing cell is recorded as a failure, and the bytes are then returned unpatched.
    size_t at = bytes.find(cell);
    EXPECT_NE(at, std::string::npos);
    // Only the row id byte changes; the id stays 41, so the index keeps its order and a lookup of
    // offering 41 leads to a row the table lacks.
    if (at != std::string::npos) bytes[at + 5] = '\x7f';
    spit(p, bytes);
    // Reopens the patched file and expects the quick check to call it sound, so the damage is one
    // only the import's copy can detect.
    auto check = Db::open(p.string());
    EXPECT_TRUE(check.value()->quick_check().sound());
    return bytes;
}

// Sets an environment variable for the life of the guard.
class EnvGuard {
public:
    // Saves the current value, if any, before changing it; a nullopt value removes the variable
    // for the guard's life.
    EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    // Restores the state seen at construction: the old value, or no variable at all when there was
    // none.
    ~EnvGuard() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    // Copying is deleted so that two guards never restore the same variable.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    // Holds the caller's pointer, not a copy, so the name must outlive the guard; a string literal
    // does.
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace selvane::testing
