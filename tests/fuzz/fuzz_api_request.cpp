// libFuzzer target: arbitrary bytes through the program's command path.
//
// The shapes of an input are described in replay.h.
//
// Every input starts from the same books: a small chart of accounts, two
// members and a few offerings and expenses, prepared once and kept in memory.
// An input that changed nothing in the database (most of them: refused,
// malformed or read-only requests) leaves the books as they were, so the next
// input runs on them as they are. After any other input the books are checked
// and then the starting books are copied page by page into the live file
// through the open connection (the engine's online backup): the program's own
// file and connection are what the next input meets, at the cost of a few dozen
// page writes. Only when that copy cannot be made (an input left a transaction
// open or brought a file the copy refuses) is the file itself put back and
// opened again.
//
// After an input that changed the books, the target stops the run (abort) when
//   - the consistency report says the books are broken, unless the input used
//     a route that may legitimately leave foreign or unlinked data behind
//     (restore, version 3.1 import, deleting an account).
// After every input it stops the run when a handler let an exception escape
// (the request lock is then poisoned). ASan, LSan and UBSan report everything
// else.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "replay.h"
#include "main/app.h"
#include "main/bridge.h"
#include "main/commands.h"
#include "store/db.h"
#include "main/open_books.h"
#include "store/schema.h"

using namespace selvane;
namespace fs = std::filesystem;

namespace {

AppState* g_app = nullptr;
HeadlessDesktop g_desktop;
fs::path g_root, g_pristine;
std::vector<fs::path> g_side_folders;  // what an input may leave beside the books
sqlite3* g_start = nullptr;            // the starting books, in memory
unsigned g_start_version = 0;          // the live file's data version when the starting books were put in

// The connection that holds the starting books, and whether it has closed
// since: a connection a restore opened in its place is another one, even at
// the same address, since the engine tells of the close first. Told without
// a statement, so that an input that changed nothing costs no query.
sqlite3* g_marked = nullptr;
bool g_marked_closed = true;
const char kStartMark[] = "selvane_fuzz_start_books";

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "fuzz_api_request: %s\n", why.c_str());
    std::abort();
}

void clear_side_folders() {
    std::error_code ec;
    for (const fs::path& p : g_side_folders)
        if (fs::exists(fs::symlink_status(p, ec))) fs::remove_all(p, ec);
}

// Copies all pages of `from` over `to`; false when the engine refuses.
bool copy_pages(sqlite3* from, sqlite3* to) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) return false;
    int step = sqlite3_backup_step(backup, -1);
    return sqlite3_backup_finish(backup) == SQLITE_OK && step == SQLITE_DONE;
}

// The starting books written over the live database through its connection.
bool copy_start_in_place() {
    Db* live = g_app->db.get();
    return live && !live->in_transaction() && copy_pages(g_start, live->raw());
}

// Put the prepared database file back under the live connection's path and
// open it again.
void reopen_from_file() {
    AppState& app = *g_app;
    app.db.reset();
    std::error_code ec;
    for (const char* side : {"", "-wal", "-shm"}) fs::remove(app.db_path.string() + side, ec);
    // libFuzzer's own timer signals can interrupt the copy; that is no finding.
    do {
        ec.clear();
        fs::copy_file(g_pristine, app.db_path, fs::copy_options::overwrite_existing, ec);
    } while (ec == std::errc::interrupted);
    if (ec) die("cannot copy the prepared database: " + ec.message());
    auto db = open_books(app.db_path.string());
    if (!db.ok()) die("cannot reopen the database: " + db.text());
    app.db = std::move(db.value());
}

// The engine's count of changes to the connection's database file.
unsigned data_version(sqlite3* db) {
    unsigned version = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

// Marks the connection: the engine drops the mark's function, and says so,
// when the connection closes (or the mark is set again).
void mark_start_books(sqlite3* db) {
    sqlite3_create_function_v2(
        db, kStartMark, 0, SQLITE_UTF8, &g_marked_closed,
        [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 1); }, nullptr, nullptr,
        [](void* closed) { *static_cast<bool*>(closed) = true; });
    g_marked = db;
    g_marked_closed = false;
}

// True unless the live connection is the one the starting books were put in
// and no change reached its file since.
bool books_changed() {
    Db* live = g_app->db.get();
    return !live || g_marked_closed || live->raw() != g_marked || data_version(live->raw()) != g_start_version;
}

void reset_books() {
    if (!copy_start_in_place()) reopen_from_file();
    sqlite3* live = g_app->db->raw();
    mark_start_books(live);
    g_start_version = data_version(live);
    g_app->poisoned = false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code tec;
    std::string tmpl = (fs::temp_directory_path(tec) / "selvane-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) die("mkdtemp failed");
    g_root = tmpl;
    for (const char* sub :
         {"backups", "photos", "seals", "exports", "Downloads", "uploaded_restore.db", "uploaded_v31_src.db"})
        g_side_folders.push_back(g_root / sub);
    // The export route saves into the Downloads folder: keep it inside the root.
    setenv("HOME", g_root.c_str(), 1);
    setenv("XDG_DOWNLOAD_DIR", (g_root / "Downloads").c_str(), 1);
    auto app = setup_app(g_root);
    if (!app.ok()) die("setup failed: " + app.text());
    g_app = app.value().release();
    g_app->desktop = &g_desktop;
    if (auto st = robust::seed_books(*g_app); !st.ok()) die("seed failed: " + st.text());
    // Checkpoint and close, then keep the file as the starting point.
    g_app->db.reset();
    g_pristine = g_root / "pristine.db";
    std::error_code ec;
    fs::copy_file(g_app->db_path, g_pristine, fs::copy_options::overwrite_existing, ec);
    if (ec) die("cannot keep the prepared database: " + ec.message());
    auto file = Db::open(g_pristine.string());
    if (!file.ok() || sqlite3_open(":memory:", &g_start) != SQLITE_OK || !copy_pages(file.value()->raw(), g_start))
        die("cannot load the prepared database into memory");
    reset_books();
    clear_side_folders();
    if (std::string fault = robust::books_fault(*g_app, {}); !fault.empty()) die("starting books: " + fault);
    // The data root goes when the process ends normally.
    std::atexit([] {
        std::error_code e;
        fs::remove_all(g_root, e);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto outcome = robust::run_input(*g_app, std::string_view(reinterpret_cast<const char*>(data), size));
    if (g_app->poisoned || books_changed()) {
        if (std::string fault = robust::books_fault(*g_app, outcome); !fault.empty()) die(fault);
        reset_books();
    }
    clear_side_folders();
    return 0;
}
