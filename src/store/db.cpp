/*
 * Wraps one SQLite connection (Db) and its prepared statements (Stmt), and returns every failure
 * as an Error whose damage, busy and read_only flags come from the engine's primary result code.
 * The first damage error a connection meets is remembered, and after that exec and prepare return
 * it without touching the engine. Transaction begins a write or read transaction and rolls it back
 * on destruction unless it was committed; a read transaction also sets query_only and marks the
 * Db, so a write attempted inside it keeps the engine's message. ForeignKeysOff turns foreign key
 * checks off for its lifetime. probe_writes decides which BEGIN a Transaction uses.
 */
#include "store/db.h"

#include <algorithm>
#include <utility>

#include "store/clock.h"
#include "store/errors.h"
#include "store/os_files.h"

namespace selvane {

// Every one_* query returns this message when its query yields no row; quick_check uses it when
// the check returns nothing.
const char kNoRows[] = "Query returned no rows";

namespace {
// The engine's verdicts on a file it finds damaged or not a database at all.
bool is_damage(int code) { return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB; }
// The engine's answer that another connection holds the lock.
bool is_busy(int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }
// The engine's refusal to write a file that it can use only for reading.
bool is_read_only(int code) { return (code & 0xff) == SQLITE_READONLY; }

// The statement that begins a Transaction on the connection.
const char* begin_sql(const Db& db) { return db.refuses_writes() ? "BEGIN" : "BEGIN IMMEDIATE"; }

// Names a column's storage class for type_error messages; every code that is not listed counts as
// Blob.
const char* type_name(int t) {
    switch (t) {
        case SQLITE_NULL:
            return "Null";
        case SQLITE_INTEGER:
            return "Integer";
        case SQLITE_FLOAT:
            return "Real";
        case SQLITE_TEXT:
            return "Text";
        default:
            return "Blob";
    }
}
}  // namespace

// The statement this object holds is finalized before it takes the other's; the source is left
// empty, so its destructor finalizes nothing.
Stmt& Stmt::operator=(Stmt&& o) noexcept {
    if (this != &o) {
        if (st_) sqlite3_finalize(st_);
        db_ = o.db_;
        st_ = o.st_;
        o.st_ = nullptr;
    }
    return *this;
}

Stmt::~Stmt() {
    if (st_) sqlite3_finalize(st_);
}

Status Stmt::bind(const SqlParams& params) {
    // The parameter count must match exactly: with needed 2 and 5 values passed, the message reads
    // "Got 3, needed 2".
    int needed = sqlite3_bind_parameter_count(st_);
    if (int(params.size()) != needed) {
        // Counting stops one past the statement's placeholders.
        size_t got = std::min(params.size(), size_t(needed) + 1);
        return fail("Wrong number of parameters passed to query. Got " + std::to_string(got) + ", needed " +
                    std::to_string(needed));
    }
    // Placeholders count from 1 in the engine, hence k + 1. SQLITE_TRANSIENT makes the engine copy
    // text and blobs, so params may go away after bind returns.
    for (int k = 0; k < needed; ++k) {
        const SqlValue& v = params[k];
        int rc;
        if (std::holds_alternative<std::monostate>(v)) {
            rc = sqlite3_bind_null(st_, k + 1);
        } else if (auto p = std::get_if<int64_t>(&v)) {
            rc = sqlite3_bind_int64(st_, k + 1, *p);
        } else if (auto p = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(st_, k + 1, *p);
        } else if (auto p = std::get_if<std::string>(&v)) {
            rc = sqlite3_bind_text64(st_, k + 1, p->data(), p->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            const auto& b = std::get<Blob>(v).bytes;
            rc = sqlite3_bind_blob64(st_, k + 1, b.data(), b.size(), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) return db_->last_error();
    }
    return {};
}

Status Stmt::bind_row(const Stmt& row) {
    // Copies the current row of another statement into this one's parameters, so `row` must have
    // just stepped onto a row and its column count must equal this statement's placeholder count.
    const int n = row.column_count();
    if (n != sqlite3_bind_parameter_count(st_))
        return fail("Wrong number of parameters passed to query. Got " + std::to_string(n) + ", needed " +
                    std::to_string(sqlite3_bind_parameter_count(st_)));
    for (int k = 0; k < n; ++k)
        if (sqlite3_bind_value(st_, k + 1, sqlite3_column_value(row.st_, k)) != SQLITE_OK) return db_->last_error();
    return {};
}

Result<bool> Stmt::step() {
    // Preparing text with no statement in it, such as an empty string, leaves the handle null.
    if (!st_) return false;  // an empty statement has no rows
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return db_->last_error();
}

Status Stmt::reset() {
    // The result of sqlite3_reset is ignored, so this always succeeds; bindings are cleared too,
    // so the next run needs bind again.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    return {};
}

int Stmt::column_count() const { return sqlite3_column_count(st_); }
std::string Stmt::column_name(int i) const {
    const char* n = sqlite3_column_name(st_, i);
    return n ? n : "";
}
int Stmt::column_type(int i) const { return sqlite3_column_type(st_, i); }

Error Stmt::type_error(int i) const {
    return fail(std::string("Invalid column type ") + type_name(column_type(i)) + " at index: " + std::to_string(i) +
                ", name: " + column_name(i));
}

// The get_* readers insist on one storage class and report any other, NULL included, as a type
// error; get_f64 also accepts an integer.
Result<int64_t> Stmt::get_i64(int i) const {
    if (column_type(i) != SQLITE_INTEGER) return type_error(i);
    return int64_t(sqlite3_column_int64(st_, i));
}

Result<double> Stmt::get_f64(int i) const {
    int t = column_type(i);
    if (t == SQLITE_FLOAT || t == SQLITE_INTEGER) return sqlite3_column_double(st_, i);
    return type_error(i);
}

Result<std::string> Stmt::get_text(int i) const {
    if (column_type(i) != SQLITE_TEXT) return type_error(i);
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    // sqlite3_column_bytes is called after sqlite3_column_text, so it counts the UTF-8 text, which
    // may itself contain nul bytes.
    return std::string(p ? p : "", size_t(sqlite3_column_bytes(st_, i)));
}

// The opt_* readers give none for NULL and for every other mismatched class instead of an error.
std::optional<int64_t> Stmt::opt_i64(int i) const {
    if (column_type(i) != SQLITE_INTEGER) return std::nullopt;
    return int64_t(sqlite3_column_int64(st_, i));
}

std::optional<double> Stmt::opt_f64(int i) const {
    int t = column_type(i);
    if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_column_double(st_, i);
}

std::optional<std::string> Stmt::opt_text(int i) const {
    if (column_type(i) != SQLITE_TEXT) return std::nullopt;
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    return std::string(p ? p : "", size_t(sqlite3_column_bytes(st_, i)));
}

StorageClass Stmt::storage_class(int i) const {
    switch (column_type(i)) {
        case SQLITE_NULL:
            return StorageClass::Null;
        case SQLITE_INTEGER:
            return StorageClass::Integer;
        case SQLITE_FLOAT:
            return StorageClass::Real;
        case SQLITE_TEXT:
            return StorageClass::Text;
        default:
            return StorageClass::Blob;
    }
}

// The as_* readers convert whatever class the column holds by the engine's own rules and never
// fail.
double Stmt::as_f64(int i) const { return sqlite3_column_double(st_, i); }
int64_t Stmt::as_i64(int i) const { return sqlite3_column_int64(st_, i); }
std::string Stmt::as_text(int i) const {
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    return std::string(p ? p : "", size_t(sqlite3_column_bytes(st_, i)));
}

Result<std::unique_ptr<Db>> Db::open(const std::string& path, int flags) {
    // c_str() would silently cut the path at a nul byte, so such a path is refused with its
    // position.
    if (size_t nul = path.find('\0'); nul != std::string::npos)
        return fail("nul byte found in provided data at position: " + std::to_string(nul));
    install_vfs();
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still return a handle that carries the message; it is closed either
        // way, and closing a null handle does nothing.
        std::string msg = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        // A file that cannot be opened is named in the message.
        if (raw && (rc & 0xff) == SQLITE_CANTOPEN) msg += ": " + path;
        sqlite3_close_v2(raw);
        Error e = fail(msg);
        e.damage = is_damage(rc);
        e.busy = is_busy(rc);
        return e;
    }
    // Extended codes are turned on here, which is why every check masks the code with 0xff to
    // reach the primary code.
    sqlite3_extended_result_codes(raw, 1);
    // Wait for a lock held elsewhere from the first statement on, as the
    // pragma batch does later.
    sqlite3_busy_timeout(raw, int(kBusyWait.count()));
    return std::unique_ptr<Db>(new Db(raw, path));
}

Db::~Db() { sqlite3_close_v2(db_); }

Error Db::error_of(int code, std::string text) const {
    // A write tried inside a read transaction is the program's own fault, not
    // the file's: it keeps the engine's words.
    if (is_read_only(code) && !reading_only_) {
        // Outside a read transaction, a read-only refusal becomes unwritable_books(), flagged
        // read_only.
        Error refused = unwritable_books();
        refused.read_only = true;
        return refused;
    }
    Error e = fail(std::move(text));
    e.damage = is_damage(code);
    e.busy = is_busy(code);
    // Only the first damage error is kept; every later exec and prepare returns that same error.
    if (e.damage && !damaged_) damaged_ = e;
    return e;
}

Error Db::last_error() const { return error_of(sqlite3_errcode(db_), sqlite3_errmsg(db_)); }

Status Db::exec(std::string_view sql) {
    if (damaged_) return *damaged_;
    std::string text(sql);
    char* msg = nullptr;
    // sqlite3_exec runs every statement in the text in turn and stops at the first failure.
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        std::string t = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
        return error_of(rc, t);
    }
    return {};
}

Result<Stmt> Db::prepare(std::string_view sql) {
    if (damaged_) return *damaged_;
    sqlite3_stmt* st = nullptr;
    // Passing the size means the text needs no terminating nul; only the first statement in it is
    // compiled.
    int rc = sqlite3_prepare_v2(db_, sql.data(), int(sql.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        return last_error();
    }
    return Stmt(this, st);
}

Result<int64_t> Db::run(std::string_view sql, const SqlParams& params) {
    Stmt st = TRY(prepare(sql));
    TRY_S(st.bind(params));
    // Steps until done and discards any rows, then returns sqlite3_changes64, the row count of the
    // most recent completed INSERT, UPDATE or DELETE on this connection.
    while (TRY(st.step())) {}
    return changes();
}

Result<int64_t> Db::insert_one(std::string_view table, std::string_view sql, const SqlParams& params) {
    // A trigger may skip the insert (changes 0, the last id still an older
    // row's) or remove the row again; either way nothing was written.
    if (TRY(run(sql, params)) != 1) return no_row_written(table);
    const int64_t id = last_insert_rowid();
    // The table name goes into the SQL text as written, because a placeholder cannot stand for a
    // table name.
    if (!TRY(one_i64("SELECT EXISTS(SELECT 1 FROM " + std::string(table) + " WHERE rowid=?)", {id})))
        return no_row_written(table);
    return id;
}

Status Db::change_rows(std::string_view table, std::string_view key, const SqlValue& value, std::string_view sql,
                       const SqlParams& params) {
    // When no row changed, the probe tells two cases apart: no row with key=value exists, which is
    // success, or a row exists but was not written, for example because a trigger ignored it,
    // which is an error.
    if (TRY(run(sql, params)) > 0) return {};
    const std::string probe =
        "SELECT EXISTS(SELECT 1 FROM " + std::string(table) + " WHERE " + std::string(key) + "=?)";
    if (TRY(one_i64(probe, {value}))) return no_row_written(table);
    return {};
}

Result<int64_t> Db::one_i64(std::string_view sql, const SqlParams& params) {
    Stmt st = TRY(prepare(sql));
    TRY_S(st.bind(params));
    if (!TRY(st.step())) return fail(kNoRows);
    return st.get_i64(0);
}

Result<double> Db::one_f64(std::string_view sql, const SqlParams& params) {
    Stmt st = TRY(prepare(sql));
    TRY_S(st.bind(params));
    if (!TRY(st.step())) return fail(kNoRows);
    return st.get_f64(0);
}

Result<std::string> Db::one_text(std::string_view sql, const SqlParams& params) {
    Stmt st = TRY(prepare(sql));
    TRY_S(st.bind(params));
    if (!TRY(st.step())) return fail(kNoRows);
    return st.get_text(0);
}

Result<std::optional<int64_t>> Db::opt_i64(std::string_view sql, const SqlParams& params) {
    Stmt st = TRY(prepare(sql));
    TRY_S(st.bind(params));
    if (!TRY(st.step())) return std::optional<int64_t>{};
    return st.opt_i64(0);
}

Result<std::optional<std::string>> Db::opt_text(std::string_view sql, const SqlParams& params) {
    Stmt st = TRY(prepare(sql));
    TRY_S(st.bind(params));
    if (!TRY(st.step())) return std::optional<std::string>{};
    return st.opt_text(0);
}

Result<bool> Db::has_table(std::string_view table) {
    // Only ordinary tables of the main schema count, and the name matches case-insensitively, as
    // the engine matches table names.
    return TRY(one_i64("SELECT COUNT(*) FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND name = ? "
                       "COLLATE NOCASE",
                       {std::string(table)})) > 0;
}

Result<std::vector<std::string>> Db::columns(std::string_view table, std::string_view schema) {
    // cid orders the columns as declared; an unknown table gives an empty list.
    Stmt st = TRY(prepare("SELECT name FROM pragma_table_info(?, ?) ORDER BY cid"));
    TRY_S(st.bind({std::string(table), std::string(schema)}));
    std::vector<std::string> names;
    while (TRY(st.step())) names.push_back(TRY(st.get_text(0)));
    return names;
}

Integrity Db::quick_check() {
    auto first = [this]() -> Result<std::optional<std::string>> {
        // A limit of 1 makes the engine stop at the first problem it finds.
        Stmt st = TRY(prepare("PRAGMA quick_check(1)"));
        if (!TRY(st.step())) return std::optional<std::string>{};
        return std::optional<std::string>(st.opt_text(0).value_or(""));
    }();
    // When the check itself fails, the books count as damaged only if the error was flagged as
    // damage; any other failure leaves them unknown.
    if (!first.ok()) return {first.error().damage ? Soundness::damaged : Soundness::unknown, first.text()};
    if (!first.value()) return {Soundness::unknown, kNoRows};
    // Any answer but "ok" counts as damage and is kept as the reason; a NULL answer reads as ""
    // and so counts as damage too.
    return {*first.value() == "ok" ? Soundness::sound : Soundness::damaged, *first.value()};
}

Result<int64_t> Db::file_size() {
    // The size in bytes is page count times page size.
    const int64_t pages = TRY(one_i64("PRAGMA page_count"));
    return pages * TRY(page_size());
}

Status Db::backup_to(const std::string& dest) {
    auto out = TRY(open(dest));
    // The copy is written without a rollback journal.
    TRY_S(out->exec("PRAGMA journal_mode=OFF"));
    sqlite3_backup* b = sqlite3_backup_init(out->raw(), "main", db_, "main");
    if (!b) return out->last_error();
    // -1 copies every page in one step; sqlite3_backup_finish runs whether or not the step
    // succeeded, and errors are read from the destination connection.
    int rc = sqlite3_backup_step(b, -1);
    int fin = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE || fin != SQLITE_OK) return out->last_error();
    return {};
}

Result<int64_t> Db::page_size() { return one_i64("PRAGMA main.page_size"); }

Status Db::replace_from(Db& source, const std::function<Status()>& under_lock) {
    sqlite3_backup* b = sqlite3_backup_init(db_, "main", source.raw(), "main");
    if (!b) return last_error();
    // A step of no pages takes the write lock (waiting as every statement
    // does) and copies nothing yet.
    if (int rc = sqlite3_backup_step(b, 0); rc != SQLITE_OK && rc != SQLITE_DONE) {
        sqlite3_backup_finish(b);
        return last_error();
    }
    // under_lock runs while this connection holds the write lock; if it fails, the backup is
    // finished before any page is copied and the books stay unchanged.
    if (Status locked = under_lock(); !locked.ok()) {
        sqlite3_backup_finish(b);  // rolls back: nothing was written
        return locked;
    }
    int rc = sqlite3_backup_step(b, -1);
    int fin = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE || fin != SQLITE_OK) return last_error();
    return {};
}

// 0 turns the engine's automatic WAL checkpoints off; on restores kCheckpointPages.
void Db::checkpoint_automatically(bool on) { sqlite3_wal_autocheckpoint(db_, on ? kCheckpointPages : 0); }

int64_t Db::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int64_t Db::changes() const { return sqlite3_changes64(db_); }
// While a transaction is open, the engine's autocommit mode is off.
bool Db::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

Db::WriteRefusal Db::probe_writes() {
    WriteRefusal refusal = WriteRefusal::none;
    // The engine begins only a read transaction on a file it opened for
    // reading, without a word: it is asked first.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        refusal = WriteRefusal::books_file;
    } else {
        // Without waiting: the engine refuses a write it cannot make before
        // it asks for the lock, so a lock held elsewhere means the file takes
        // writes.
        sqlite3_busy_timeout(db_, 0);
        // Only a read-only refusal marks the file; success is rolled back at once, and busy or any
        // other code leaves the refusal at none.
        const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // The usual busy wait comes back whatever BEGIN IMMEDIATE answered.
        sqlite3_busy_timeout(db_, int(kBusyWait.count()));
        if (rc == SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (is_read_only(rc)) refusal = WriteRefusal::side_file;
    }
    // Later Transaction::begin calls on this connection use plain BEGIN when this is set.
    refuses_writes_ = refusal != WriteRefusal::none;
    return refusal;
}

Result<Transaction> Transaction::begin(Db& db) {
    // On a connection that takes writes, BEGIN IMMEDIATE takes the write lock at once, waiting up
    // to kBusyWait, so a later write inside the transaction does not meet a busy lock halfway.
    TRY_S(db.exec(begin_sql(db)));
    return Transaction(db);
}

Result<Transaction> Transaction::read(Db& db) {
    TRY_S(db.exec("PRAGMA query_only=1"));
    // tx exists before BEGIN runs, so if BEGIN or the first read fails, its destructor still turns
    // query_only and reading_only_ back off.
    Transaction tx(db, true);
    db.reading_only_ = true;
    TRY_S(db.exec("BEGIN DEFERRED"));
    // The first read fixes the state of the books that the transaction sees:
    // here, not at the handler's first statement.
    TRY_S(db.exec("SELECT 1 FROM sqlite_schema LIMIT 1"));
    return tx;
}

void Transaction::end_reading() {
    if (reading_) {
        // The result is ignored; clearing reading_ makes a second call do nothing.
        sqlite3_exec(db_->raw(), "PRAGMA query_only=0", nullptr, nullptr, nullptr);
        db_->reading_only_ = false;
    }
    reading_ = false;
}

Transaction::~Transaction() {
    // The in_transaction test keeps ROLLBACK from being issued when no transaction is open.
    if (open_ && db_->in_transaction()) sqlite3_exec(db_->raw(), "ROLLBACK", nullptr, nullptr, nullptr);
    end_reading();
}

Status Transaction::commit() {
    Status st = db_->exec("COMMIT");
    // A failed COMMIT may leave the transaction open; the destructor rolls it back.
    if (st.ok()) open_ = false, end_reading();
    return st;
}

Status Transaction::commit_and_begin() {
    // Automatic checkpoints are off only during the commit, so the COMMIT does not also run a
    // checkpoint; they come back on whether or not it succeeded.
    db_->checkpoint_automatically(false);
    Status st = commit();
    db_->checkpoint_automatically(true);
    TRY_S(st);
    // If this BEGIN fails, open_ stays false from the commit, so the destructor issues no
    // ROLLBACK.
    TRY_S(db_->exec(begin_sql(*db_)));
    open_ = true;
    return {};
}

Result<ForeignKeysOff> ForeignKeysOff::begin(Db& db) {
    TRY_S(db.exec("PRAGMA foreign_keys=OFF"));
    return ForeignKeysOff(db);
}

ForeignKeysOff::~ForeignKeysOff() {
    // Runs only when restore has not already run, because restore sets db_ to null; its result is
    // ignored.
    if (db_) (void)db_->exec("PRAGMA foreign_keys=ON");
}

Status ForeignKeysOff::restore() {
    Db* db = std::exchange(db_, nullptr);
    // A second restore, or a restore after the guard was emptied, succeeds without doing anything.
    if (!db) return {};
    TRY_S(db->exec("PRAGMA foreign_keys=ON"));
    // Inside a transaction the engine keeps the setting without a word.
    if (TRY(db->one_i64("PRAGMA foreign_keys")) != 1) return fail("foreign key checks could not be turned back on");
    return {};
}

}  // namespace selvane
