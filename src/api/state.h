// The one application state: paths, the single live connection and the
// services that the program's start-up hands to the features.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "store/db.h"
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

// Paths and the single live connection behind its mutex.
struct AppState {
    fs::path db_path;
    fs::path root;
    std::mutex mu;
    bool poisoned = false;  // set when a request ended by an unexpected fault
    // None when the books could not be opened because they are damaged,
    // until a restore opens them again.
    std::unique_ptr<Db> db;
    Desktop* desktop = nullptr;        // desktop services (file manager, dialogs, folders)
    BooksOpener open_books = nullptr;  // how start-up opens the books
    SettledTransaction settled_transaction = nullptr;
    CashBookRebuild rebuild_cash_book = nullptr;
};

}  // namespace selvane
