// libFuzzer target: arbitrary bytes through the program's command path.
//
// An input is one of
//   - a JSON object {"cmd": name, "args": {...}}: run through run_command;
//   - a JSON object with "method" and "path": an ApiRequest, checked the way
//     the channel checks it and sent to api_request;
//   - a JSON array of such objects: sent in turn, so that sequences (create,
//     then change, then delete) are reached;
//   - anything else: handed to the bridge's line reader as one request line.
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

#include "../robustness_support.h"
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

void seed_books(AppState& app) {
    Db& db = *app.db;
    if (auto st = db.exec(robust::kSeedAccounts); !st.ok()) die("seed failed: " + st.text());
    // A few records through the real routes when the book routes are bound.
    const char* writes[] = {
        R"({"method":"POST","path":"/api/donations","body":{"donation_date":"2024-03-03","member_id":1,"account_id":3,"amount":50000,"payment_method":"cash"}})",
        R"({"method":"POST","path":"/api/donations","body":{"donation_date":"2024-03-10","donor_name":"익명","account_id":4,"amount":"1,250,000","payment_method":"transfer"}})",
        R"({"method":"POST","path":"/api/expenses","body":{"expense_date":"2024-03-05","account_id":7,"amount":300000,"vendor_name":"교육부","payment_method":"card"}})",
        R"({"method":"POST","path":"/api/journal","body":{"entry_date":"2024-03-31","description":"대체","entries":[{"account_id":3,"debit_amount":1000},{"account_id":4,"credit_amount":1000}]}})",
    };
    for (const char* w : writes) {
        auto req = read_api_request(json{{"request", json::parse(w)}});
        if (req.ok()) (void)api_request(app, req.value());
    }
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
    fs::copy_file(g_pristine, app.db_path, fs::copy_options::overwrite_existing, ec);
    if (ec) die("cannot copy the prepared database: " + ec.message());
    auto db = open_db(app.db_path.string());
    if (!db.ok()) die("cannot reopen the database: " + db.text());
    app.db = std::move(db.value());
    app.poisoned = false;
    clear_side_folders();
}

bool loosens_books(const json& req) {
    if (!req.is_object()) return false;
    auto text = [&](const char* k) {
        auto it = req.find(k);
        return it != req.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    std::string path = text("path");
    std::string method = text("method");
    for (char& ch : method) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    if (path.find("/api/backup/restore") != std::string::npos) return true;
    if (path.find("/api/backup/import-v31") != std::string::npos) return true;
    if (method == "DELETE" && path.find("/api/accounts") != std::string::npos) return true;
    return false;
}

void run_one(const json& item, bool& loosened) {
    if (!item.is_object()) return;
    if (item.contains("cmd")) {
        if (!item["cmd"].is_string()) return;
        json args = item.contains("args") ? item["args"] : json::object();
        if (args.is_object() && args.contains("request")) loosened |= loosens_books(args["request"]);
        // The file-reading command reads any path it is given; keep it away
        // from devices and huge files.
        if (item["cmd"] == "read_file_as_base64") return;
        (void)run_command(*g_app, item["cmd"].get<std::string>(), args, [](Result<std::string>) {});
        return;
    }
    loosened |= loosens_books(item);
    auto req = read_api_request(json{{"request", item}});
    if (req.ok()) (void)api_request(*g_app, req.value());
}

void check_books(bool loosened) {
    if (g_app->poisoned) die("a handler let an exception escape; the request lock is poisoned");
    if (loosened) return;
    auto req = read_api_request(json::parse(R"({"request":{"method":"GET","path":"/api/maintenance/consistency"}})"));
    auto reply = api_request(*g_app, req.value());
    if (!reply.ok()) {
        if (reply.text().rfind("Unsupported API route", 0) == 0) return;
        die("consistency report failed: " + reply.text());
    }
    const json& data = reply.value().data;
    if (!data.is_object() || data.value("ok", false) != true) die("books inconsistent: " + to_wire(data));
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
    seed_books(*g_app);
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
    std::string text(reinterpret_cast<const char*>(data), size);
    json input = json::parse(text, nullptr, false);
    bool loosened = false;
    if (input.is_discarded() || (!input.is_object() && !input.is_array())) {
        if (text.find('\n') == std::string::npos) (void)run_json_line(*g_app, text);
    } else if (input.is_array()) {
        for (const json& item : input) run_one(item, loosened);
    } else {
        run_one(input, loosened);
    }
    check_books(loosened);
    reset_books();
    return 0;
}
