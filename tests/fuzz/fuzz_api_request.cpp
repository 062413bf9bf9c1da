// libFuzzer target: arbitrary bytes through the program's command path.
//
// The shapes of an input are described in replay.h.
//
// Every input starts from the same books: a copy of a prepared database with a
// small chart of accounts, two members and a few offerings and expenses. After
// the input has run, the target stops the run (abort) when
//   - a handler let an exception escape (the request lock is then poisoned), or
//   - the consistency report says the books are broken, unless the input used
//     a route that may legitimately leave foreign or unlinked data behind
//     (restore, version 3.1 import, deleting an account).
// ASan, LSan and UBSan report everything else.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "replay.h"
#include "main/app.h"
#include "main/bridge.h"
#include "main/commands.h"
#include "store/schema.h"

using namespace selvane;
namespace fs = std::filesystem;

namespace {

AppState* g_app = nullptr;
HeadlessDesktop g_desktop;
fs::path g_root, g_pristine;

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "fuzz_api_request: %s\n", why.c_str());
    std::abort();
}

void clear_side_folders() {
    std::error_code ec;
    for (const char* sub : {"backups", "photos", "seals", "exports", "Downloads", "uploaded_restore.db",
                            "uploaded_v31_src.db"})
        fs::remove_all(g_root / sub, ec);
}

// Put the prepared database back under the live connection's path.
void reset_books() {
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
    auto db = open_db(app.db_path.string());
    if (!db.ok()) die("cannot reopen the database: " + db.text());
    app.db = std::move(db.value());
    app.poisoned = false;
    clear_side_folders();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code tec;
    std::string tmpl = (fs::temp_directory_path(tec) / "selvane-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) die("mkdtemp failed");
    g_root = tmpl;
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
    reset_books();
    // The data root goes when the process ends normally.
    std::atexit([] {
        std::error_code e;
        fs::remove_all(g_root, e);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto outcome = robust::run_input(*g_app, std::string_view(reinterpret_cast<const char*>(data), size));
    if (std::string fault = robust::books_fault(*g_app, outcome); !fault.empty()) die(fault);
    reset_books();
    return 0;
}
