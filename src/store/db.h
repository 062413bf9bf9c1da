// A thin layer over one SQLite connection: statements with positional
// parameters, typed column reads with the program's error texts, and a scoped
// transaction that rolls back unless committed.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/status.h"

namespace selvane {

struct Blob {
    std::string bytes;
};
using SqlValue = std::variant<std::monostate, int64_t, double, std::string, Blob>;
using SqlParams = std::vector<SqlValue>;

inline SqlValue sql_null() { return std::monostate{}; }
template <class T>
SqlValue sql_opt(const std::optional<T>& v) {
    if (!v) return std::monostate{};
    return SqlValue(*v);
}

class Db;

// The verdict of the engine's quick integrity check of a database.
enum class Soundness {
    sound,    // its first verdict is "ok"
    damaged,  // it finds something else, or the engine's verdict of damage stops it
    unknown,  // another failure keeps it from answering (a lock held elsewhere, say)
};
struct Integrity {
    Soundness is = Soundness::unknown;
    // The engine's words: its first finding, or the text of the failure
    // that stopped it.
    std::string words;
    bool sound() const { return is == Soundness::sound; }
    bool damaged() const { return is == Soundness::damaged; }
};

// The storage class of one stored value.
enum class StorageClass { Null, Integer, Real, Text, Blob };

class Stmt {
public:
    Stmt() = default;
    Stmt(Stmt&& o) noexcept : db_(o.db_), st_(o.st_) { o.st_ = nullptr; }
    Stmt& operator=(Stmt&& o) noexcept;
    ~Stmt();

    Status bind(const SqlParams& params);
    // Binds the values of `row`'s current row as this statement's parameters,
    // each with its own storage class and bytes (text in this connection's
    // encoding); the counts must agree.
    Status bind_row(const Stmt& row);
    // true while a row is available, false at the end.
    Result<bool> step();
    Status reset();

    int column_count() const;
    std::string column_name(int i) const;
    int column_type(int i) const;
    bool is_null(int i) const { return column_type(i) == SQLITE_NULL; }
    // Strict typed reads: a value of another storage class is an error.
    Result<int64_t> get_i64(int i) const;
    Result<double> get_f64(int i) const;
    Result<std::string> get_text(int i) const;
    // Lenient reads for optional columns: NULL or another class gives nullopt.
    std::optional<int64_t> opt_i64(int i) const;
    std::optional<double> opt_f64(int i) const;
    std::optional<std::string> opt_text(int i) const;
    // Conversions of any stored value, the way SQL reads one: as a number
    // (NULL as 0, text by its leading number), as an integer, or as its text
    // (NULL as ""). Read the storage class first: a conversion may change it.
    StorageClass storage_class(int i) const;
    double as_f64(int i) const;
    int64_t as_i64(int i) const;
    std::string as_text(int i) const;

    sqlite3_stmt* raw() const { return st_; }

private:
    friend class Db;
    Stmt(Db* db, sqlite3_stmt* st) : db_(db), st_(st) {}
    Error type_error(int i) const;
    Db* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
};

class Db {
public:
    static constexpr int kOpenFlags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    // A file that is only read: never created, never written.
    static constexpr int kReadOnlyFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    static Result<std::unique_ptr<Db>> open(const std::string& path, int flags = kOpenFlags);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Run a batch of statements separated by semicolons.
    Status exec(std::string_view sql);
    Result<Stmt> prepare(std::string_view sql);
    // Run one statement to completion; returns the number of changed rows.
    Result<int64_t> run(std::string_view sql, const SqlParams& params = {});
    // Run an INSERT of one row into `table` and return the new row's id; fails
    // with the no-row-written text unless that row is now in the table.
    Result<int64_t> insert_one(std::string_view table, std::string_view sql, const SqlParams& params);
    // Run an UPDATE or DELETE of the rows of `table` whose column `key` equals
    // `value`; fails with the no-row-written text when such a row exists and
    // the statement changed none. A key that matches no row is no error.
    Status change_rows(std::string_view table, std::string_view key, const SqlValue& value, std::string_view sql,
                       const SqlParams& params);
    // The first column of the first row; "Query returned no rows" otherwise.
    Result<int64_t> one_i64(std::string_view sql, const SqlParams& params = {});
    Result<double> one_f64(std::string_view sql, const SqlParams& params = {});
    Result<std::string> one_text(std::string_view sql, const SqlParams& params = {});
    // Like one_*, but no row or NULL give nullopt.
    Result<std::optional<int64_t>> opt_i64(std::string_view sql, const SqlParams& params = {});
    Result<std::optional<std::string>> opt_text(std::string_view sql, const SqlParams& params = {});

    // Whether the main schema holds a table (not a view) of that name, in any
    // letter case, as the engine itself knows its tables.
    Result<bool> has_table(std::string_view table);
    // The names of the columns of `table` in `schema`, in their order; none
    // for a table that is not there.
    Result<std::vector<std::string>> columns(std::string_view table, std::string_view schema = "main");
    // The engine's quick integrity check of the main database: the one
    // reading of it, for every file the program opens, checks or copies.
    Integrity quick_check();
    // The size of the main database in bytes (its pages times the page size),
    // pages still waiting in the write-ahead log included.
    Result<int64_t> file_size();
    // Copies the main database through the engine's online backup into a new
    // file at `dest`, opened without a rollback journal (a new file that is
    // deleted on failure needs none). The caller removes a failed copy.
    Status backup_to(const std::string& dest);
    // The size in bytes of a page of the main database.
    Result<int64_t> page_size();
    // Replaces the main database with the main database of `source` through
    // the engine's online backup, as one write transaction: every page is
    // written without the old ones being read, so damaged books are replaced
    // too, and other connections on the file read the new books once it
    // commits. In write-ahead mode both must have the same page size.
    // `under_lock` runs once the write lock is held, before anything is
    // written; its failure leaves the books as they were. It runs while the
    // engine's backup holds both connections: it must use neither of them
    // (a connection of its own on the file is free to read the books as they
    // were last committed).
    Status replace_from(Db& source, const std::function<Status()>& under_lock);
    // The log's pages after which a commit checkpoints it: a larger log
    // between checkpoints lets repeated rewrites of the same cash-book pages
    // reach the main file once.
    static constexpr int kCheckpointPages = 10000;
    // Commits checkpoint the log once it holds kCheckpointPages (on), or
    // never (off): the one place that sets the connection's threshold.
    void checkpoint_automatically(bool on);

    int64_t last_insert_rowid() const;
    int64_t changes() const;
    bool in_transaction() const;
    // What keeps the engine from writing through this connection.
    enum class WriteRefusal {
        none,
        books_file,  // the file itself opened for reading only
        side_file,   // the file takes writes, a side file of it (or its folder) does not
    };
    // Asks the engine whether it would refuse a write on this connection,
    // by taking the write lock and letting it go at once, without waiting (a
    // lock that another connection holds is no refusal), and keeps the
    // answer (refuses_writes). The opening of the books asks it.
    WriteRefusal probe_writes();
    // Whether the last probe_writes found writes refused. A Transaction on
    // such books only reads, as the engine's own on a file it opened for
    // reading, and their first write is refused (kUnwritableBooks).
    bool refuses_writes() const { return refuses_writes_; }
    // The engine's text of the last failure, with its verdict of damage or
    // of a lock held elsewhere (Error::damage, Error::busy). Its refusal to
    // write a file it can use only for reading is kUnwritableBooks
    // (Error::read_only), whichever statement met it: the one place where
    // such a refusal gets its words.
    Error last_error() const;
    // Whether a statement on this connection failed because the engine found
    // the connection's own file damaged or no database (a connection reads
    // no other file: another file is read on a connection of its own). From
    // then on the connection runs no statement (each answers that first
    // failure), so that nothing more is written into the file; only closing
    // it is left.
    bool met_damage() const { return damaged_.has_value(); }
    sqlite3* raw() const { return db_; }
    const std::string& path() const { return path_; }

private:
    Db(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    // The text as an error with the verdicts that the engine's code gives;
    // damage to the connection's own file is kept (met_damage).
    Error error_of(int code, std::string text) const;
    sqlite3* db_;
    std::string path_;
    mutable std::optional<Error> damaged_;  // the first failure on the damaged file
    bool refuses_writes_ = false;           // the answer of probe_writes
    bool reading_only_ = false;             // a read transaction holds the connection's writes
    friend class Transaction;
};

// BEGIN IMMEDIATE on creation, so the write lock is taken (waiting out another
// connection's writing) before the first read; ROLLBACK on destruction unless
// commit() succeeded. On books that refuse writes (Db::refuses_writes) it
// begins a read transaction, whose first write is refused.
class Transaction {
public:
    static Result<Transaction> begin(Db& db);
    // A transaction that only reads: every statement in it sees the books as
    // they were at its beginning, whatever other connections commit
    // meanwhile. It takes no write lock, so it waits for no writer, and while
    // it lasts the connection refuses every write, so it never becomes a
    // write transaction (which could fail on the books having moved on).
    static Result<Transaction> read(Db& db);
    Transaction(Transaction&& o) noexcept : db_(o.db_), open_(o.open_), reading_(o.reading_) {
        o.open_ = false;
        o.reading_ = false;
    }
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();
    Status commit();
    // Commits and begins again at once. The connection's automatic
    // checkpoint, which would run after the commit with the write lock let
    // go, waits for a later commit, so that another connection's writer
    // cannot take the lock in between but by chance.
    Status commit_and_begin();

private:
    explicit Transaction(Db& db, bool reading = false) : db_(&db), open_(true), reading_(reading) {}
    // Lets the connection write again after a read transaction.
    void end_reading();
    Db* db_;
    bool open_;
    bool reading_;  // a read transaction: the connection refuses writes until it ends
};

// The connection's foreign-key checks off while the guard lives. The setting
// cannot change inside a transaction, so the guard frames the caller's. Call
// restore() to turn the checks back on: it reports a failure, also one where
// the engine leaves them off without an error. The destructor turns them back
// on when restore() was not called and cannot report.
class ForeignKeysOff {
public:
    static Result<ForeignKeysOff> begin(Db& db);
    ForeignKeysOff(ForeignKeysOff&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }
    ForeignKeysOff& operator=(ForeignKeysOff&&) = delete;
    ~ForeignKeysOff();
    Status restore();

private:
    explicit ForeignKeysOff(Db& db) : db_(&db) {}
    Db* db_;
};

// The outcome of work followed by a closing step (a restore of foreign
// keys): the work's error if it failed, else the closing step's, else the
// work's value.
template <class T>
Result<T> then_closed(Result<T> work, const Status& closed) {
    if (!work.ok()) return work.error();
    if (!closed.ok()) return closed.error();
    return work;
}

extern const char kNoRows[];  // "Query returned no rows"

}  // namespace selvane
