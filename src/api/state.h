// The one application state: paths, the single live connection and the
// services that the program's start-up hands to the features.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "store/db.h"
#include "store/os_files.h"
#include "store/status.h"

namespace selvane {

namespace fs = std::filesystem;

class Desktop;

// Opens a database file with the whole set-up of an opening of the books
// (integrity probe, schema, migrations, repairs); set by start-up.
using BooksOpener = Result<std::unique_ptr<Db>> (*)(const std::string& path);

// Begins a transaction on settled books that holds them until it ends (the
// cash book's settle_and_hold), for the handlers that frame their own
// transactions; set by start-up.
using SettledTransaction = Result<Transaction> (*)(Db& db);

// Gives every offering and expense of books that came without a cash book
// its cash-book row, inside the caller's transaction (the books'
// rebuild_cash_book); set by start-up.
using CashBookRebuild = Status (*)(Db& db);

// The files that the program's own file dialog returned in this run: the
// only files read_file_as_base64 reads. Its own lock, apart from the books':
// the dialog answers, and the file is read, outside any request.
class ChosenFiles {
public:
    void add(const std::string& path) {
        std::lock_guard<std::mutex> lock(mu_);
        paths_.insert(path);
    }
    bool contains(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mu_);
        return paths_.count(path) > 0;
    }

private:
    mutable std::mutex mu_;
    std::set<std::string> paths_;
};

// Paths and the single live connection behind its mutex.
struct AppState {
    fs::path db_path;
    fs::path root;
    std::mutex mu;
    bool poisoned = false;  // set when a request ended by an unexpected fault
    // None when the books could not be opened because they are damaged, or
    // were found damaged while they ran, until they open again (restored by
    // this copy of the program or another).
    std::unique_ptr<Db> db;
    // Without a connection: the books' files as the last opening that found
    // them damaged left them; the books are opened again only once they
    // change. None when no such opening has been tried since.
    std::optional<FilesSeen> unopened_seen;
    Desktop* desktop = nullptr;        // desktop services (file manager, dialogs, folders)
    BooksOpener open_books = nullptr;  // how start-up opens the books
    SettledTransaction settled_transaction = nullptr;
    CashBookRebuild rebuild_cash_book = nullptr;
    ChosenFiles chosen_files;  // what the restore's file dialog returned
};

// Whether the live books are damaged: a statement on their own connection
// met the engine's verdict (its result code) that the file is damaged or no
// database. The one test of it; the router then ends the connection, so that
// no later write lands on them, and answers kDamagedBooks.
inline bool live_books_damaged(const AppState& app) { return app.db && app.db->met_damage(); }

}  // namespace selvane
