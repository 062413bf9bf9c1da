#include "store/schema.h"

#include <ctime>
#include <filesystem>

#include "store/clock.h"
#include "store/errors.h"
#include "store/file_hold.h"
#include "store/os_files.h"
#include "store/tables.h"

namespace fs = std::filesystem;

namespace selvane {

// The one connection lives as long as the program: a page cache that holds a
// book of many years keeps reports and recalculations off the disk. (Its
// automatic checkpoints: Db::checkpoint_automatically.)
const char kConnectionTuning[] = "PRAGMA cache_size=-65536;";

const char kPragmaBatch[] =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; PRAGMA busy_timeout=5000;";

const char kSchemaBatch[] = R"SQL(
PRAGMA foreign_keys = ON;
PRAGMA busy_timeout = 5000;
CREATE TABLE IF NOT EXISTS account_structure (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_code TEXT UNIQUE NOT NULL,
    account_name TEXT NOT NULL,
    account_type TEXT NOT NULL,
    gwan_code TEXT NOT NULL,
    hang_code TEXT,
    mok_code TEXT,
    level INTEGER NOT NULL,
    parent_id INTEGER,
    is_active INTEGER DEFAULT 1,
    sort_order INTEGER DEFAULT 0,
    description TEXT,
    created_date TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS budget_plan (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL,
    budget_year INTEGER NOT NULL,
    budget_type TEXT DEFAULT 'annual',
    planned_amount REAL NOT NULL DEFAULT 0,
    jan_amount REAL DEFAULT 0,
    feb_amount REAL DEFAULT 0,
    mar_amount REAL DEFAULT 0,
    apr_amount REAL DEFAULT 0,
    may_amount REAL DEFAULT 0,
    jun_amount REAL DEFAULT 0,
    jul_amount REAL DEFAULT 0,
    aug_amount REAL DEFAULT 0,
    sep_amount REAL DEFAULT 0,
    oct_amount REAL DEFAULT 0,
    nov_amount REAL DEFAULT 0,
    dec_amount REAL DEFAULT 0,
    notes TEXT,
    created_date TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS members (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_code TEXT UNIQUE NOT NULL,
    name TEXT NOT NULL,
    phone TEXT,
    address TEXT,
    birth_date TEXT,
    baptism_date TEXT,
    join_date TEXT,
    family_head_id INTEGER,
    family_relation TEXT,
    is_active INTEGER DEFAULT 1,
    notes TEXT,
    created_date TEXT DEFAULT CURRENT_TIMESTAMP,
    photo_path TEXT,
    resident_number TEXT
);
CREATE TABLE IF NOT EXISTS journal_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entry_date TEXT NOT NULL,
    entry_number TEXT UNIQUE NOT NULL,
    description TEXT NOT NULL,
    total_amount REAL NOT NULL,
    entry_type TEXT NOT NULL,
    reference_type TEXT,
    reference_id INTEGER,
    is_approved INTEGER DEFAULT 0,
    created_date TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS journal_details (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    journal_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL,
    debit_amount REAL DEFAULT 0,
    credit_amount REAL DEFAULT 0,
    description TEXT,
    line_order INTEGER DEFAULT 1
);
CREATE TABLE IF NOT EXISTS donations (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    donation_date TEXT NOT NULL,
    member_id INTEGER,
    donor_name TEXT,
    account_id INTEGER NOT NULL,
    amount REAL NOT NULL,
    payment_method TEXT DEFAULT 'cash',
    receipt_number TEXT,
    worship_service TEXT,
    is_anonymous INTEGER DEFAULT 0,
    is_tax_deductible INTEGER DEFAULT 1,
    memo TEXT,
    journal_id INTEGER,
    created_date TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS expenses (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    expense_date TEXT NOT NULL,
    account_id INTEGER NOT NULL,
    amount REAL NOT NULL,
    vendor_name TEXT,
    description TEXT NOT NULL,
    payment_method TEXT DEFAULT 'cash',
    receipt_number TEXT,
    approval_status TEXT DEFAULT 'pending',
    approved_by TEXT,
    approved_date TEXT,
    memo TEXT,
    journal_id INTEGER,
    created_date TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS cash_book (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    transaction_date TEXT NOT NULL,
    transaction_type TEXT NOT NULL,
    description TEXT NOT NULL,
    income_amount REAL DEFAULT 0,
    expense_amount REAL DEFAULT 0,
    balance REAL NOT NULL,
    reference_type TEXT,
    reference_id INTEGER,
    memo TEXT,
    journal_id INTEGER,
    created_date TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS church_settings (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    setting_key TEXT UNIQUE NOT NULL,
    setting_value TEXT,
    created_date TEXT DEFAULT CURRENT_TIMESTAMP,
    updated_date TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS member_annual_donations (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL,
    tax_year INTEGER NOT NULL,
    total_amount REAL DEFAULT 0,
    UNIQUE(member_id, tax_year)
);
CREATE TABLE IF NOT EXISTS donation_receipts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    receipt_number TEXT UNIQUE NOT NULL,
    member_id INTEGER NOT NULL,
    tax_year INTEGER NOT NULL,
    total_amount REAL NOT NULL,
    issue_date TEXT NOT NULL,
    status TEXT DEFAULT 'issued',
    memo TEXT
);
CREATE TABLE IF NOT EXISTS system_settings (
    id INTEGER PRIMARY KEY,
    setting_key TEXT UNIQUE NOT NULL,
    setting_value TEXT
);
)SQL";

const std::vector<SchemaIndex>& schema_indexes() {
    static const std::vector<SchemaIndex> indexes{
        {"idx_donations_date", kDonations.table, {kDonations.date_column}},
        {"idx_expenses_date", kExpenses.table, {kExpenses.date_column}},
        {"idx_cash_book_date", kCashBook.table, {kCashBook.date_column}},
        {"idx_donations_date_expr", kDonations.table, {day_expr(kDonations), "id"}},
        {"idx_donations_member_date_expr", kDonations.table, {"member_id", day_expr(kDonations), "id"}},
        {"idx_donations_account_date_expr", kDonations.table, {"account_id", day_expr(kDonations)}},
        {"idx_expenses_date_expr", kExpenses.table, {day_expr(kExpenses), "id"}},
        {"idx_expenses_account_date_expr", kExpenses.table, {"account_id", day_expr(kExpenses)}},
        {"idx_cash_book_date_expr", kCashBook.table, {day_expr(kCashBook), "id"}},
        {"idx_cash_book_ref", "cash_book", {"reference_type", "reference_id"}},
        {"idx_journal_entries_ref", "journal_entries", {"reference_type", "reference_id"}},
        {"idx_journal_details_journal", "journal_details", {"journal_id"}},
        {"idx_journal_details_account", "journal_details", {"account_id"}},
        {"idx_members_family_head", "members", {"family_head_id"}},
        {"idx_members_active_name", "members", {"is_active", "name", "id"}},
        {"idx_budget_plan_account_year", "budget_plan", {"account_id", "budget_year"}},
        {"idx_donation_receipts_member_year", "donation_receipts", {"member_id", "tax_year"}},
        {"idx_donation_receipts_year_number", "donation_receipts", {"tax_year", "receipt_number"}},
    };
    return indexes;
}

namespace {

// "CREATE INDEX IF NOT EXISTS name ON table(key, ...);" for every index, in order.
std::string index_batch() {
    std::string sql;
    for (const SchemaIndex& index : schema_indexes()) {
        std::string keys;
        for (const std::string& key : index.keys) keys += (keys.empty() ? "" : ", ") + key;
        sql += "CREATE INDEX IF NOT EXISTS " + index.name + " ON " + index.table + "(" + keys + ");\n";
    }
    return sql;
}

// True when the connection's last statement failed on a lock held elsewhere.
bool last_was_busy(Db& db) {
    int code = sqlite3_errcode(db.raw()) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// The pragma batch, run again while it fails on a lock, within the busy time.
// Switching a new file to write-ahead logging writes its header under a read
// lock that the switch itself took; when another copy is making the same
// switch at that moment, the engine answers busy at once instead of waiting,
// as it never waits to turn a read lock into a write lock.
Status apply_pragmas(Db& db) {
    Status st;
    (void)retry_within(kBusyWait, [&] {
        st = db.exec(kPragmaBatch);
        return st.ok() || !last_was_busy(db);
    });
    return st;
}

Result<std::unique_ptr<Db>> open_with_pragmas(const std::string& path) {
    auto db = TRY(Db::open(path));
    TRY_S(apply_pragmas(*db));
    TRY_S(db->exec(kConnectionTuning));
    db->checkpoint_automatically(true);
    return db;
}

// The side files of a damaged database are done away with, but the log may
// hold committed work (another copy of the program may have closed while this
// one probed): it is written into the file first, and a copy of both is kept
// in the backups folder. All of it happens while the file has no other user
// and no other opening can begin to use them, so that no two connections
// ever write through different logs of the file; when another connection
// has the file open, they stay as they are.
void set_aside_side_files(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(side_file(path, kWalSuffix), ec) && !fs::exists(side_file(path, kShmSuffix), ec)) return;
    if (auto hold = FileHold::take(path)) std::move(*hold).settle_log();
}

// Books whose file takes writes, while the connection refuses them (or the
// opening's own reads, when the log needs a recovery that must write), are
// held back by a side file that the engine can only read; it is the
// program's own file: it is mended (FileHold::mend_side_files), while the
// file has no other user, and the books are opened again. Books that still
// refuse writes then are opened as they are: every write on them is refused
// (kUnwritableBooks).
Result<std::unique_ptr<Db>> open_mending_side_files(const std::string& path) {
    {
        auto db = open_with_pragmas(path);
        const bool held_back =
            db.ok() ? db.value()->probe_writes() == Db::WriteRefusal::side_file : db.error().read_only;
        if (!held_back) return db;
    }  // closed before the side files are mended
    if (auto hold = FileHold::take(path)) hold->mend_side_files();
    auto db = TRY(open_with_pragmas(path));
    db->probe_writes();
    return db;
}

// The failure of an opening on books the check finds damaged.
Error damaged_file() {
    Error e = damaged_books();
    e.damage = true;
    return e;
}

}  // namespace

Result<std::unique_ptr<Db>> open_db(const std::string& path) {
    auto db = TRY(open_mending_side_files(path));
    if (db->quick_check().damaged()) {
        db.reset();
        set_aside_side_files(path);
        db = TRY(open_with_pragmas(path));
        // Books that still fail the check once the log is settled are
        // damaged in the file itself: they are not opened, so that nothing
        // is written into them (the engine would hand out pages that still
        // hold records as free ones); a restore is the way back.
        if (db->quick_check().damaged()) return damaged_file();
        db->probe_writes();
    }
    TRY_S(init_schema(*db));
    return db;
}

Status init_schema(Db& db) {
    TRY_S(db.exec(kSchemaBatch + index_batch()));
    TRY_S(ensure_col(db, "members", "photo_path"));
    TRY_S(ensure_col(db, "members", "resident_number"));
    TRY_S(ensure_col(db, "donation_receipts", "memo"));
    return {};
}

Status ensure_col(Db& db, const char* table, const char* column) {
    for (const std::string& name : TRY(db.columns(table)))
        if (name == column) return {};
    TRY_S(db.exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " TEXT"));
    return {};
}

}  // namespace selvane
