// The request channel's wire types, the application state and what a route
// handler receives.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/db.h"
#include "store/status.h"

namespace selvane {

using json = nlohmann::json;
namespace fs = std::filesystem;

class Desktop;

struct UploadFile {
    std::string filename;
    std::string content_base64;
};

struct ApiRequest {
    std::string method;
    std::string path;
    json params;  // null when absent
    json body;    // null when absent
    std::vector<UploadFile> files;
};

// A JSON reply, or a binary one (data null, bytes sent as base64).
struct Reply {
    Reply(json d = nullptr) : data(std::move(d)) {}
    json data;
    std::optional<std::string> bytes;
    std::string content_type;
};
Reply bin(std::string bytes, std::string content_type);

// The one application state: paths and the single live connection.
struct AppState {
    fs::path db_path;
    fs::path root;
    std::mutex mu;
    bool poisoned = false;  // set when a request ended by an unexpected fault
    std::unique_ptr<Db> db;
    Desktop* desktop = nullptr;  // desktop services (file manager, dialogs, folders)
};

// What a handler gets while the router holds the lock.
struct Ctx {
    AppState& app;
    std::optional<int64_t> id;
    const json& params;
    const json& body;
    const std::vector<UploadFile>& files;
    Db& db() { return *app.db; }
    const fs::path& root() const { return app.root; }
};

using Handler = std::function<Result<Reply>(Ctx&)>;

// Binds handlers to entries of the fixed route table, keyed "METHOD /path".
class RouteBinder {
public:
    virtual ~RouteBinder() = default;
    virtual void on(const std::string& key, Handler h) = 0;
};

// Each feature binds its own routes.
void bind_master_routes(RouteBinder& r);
void bind_books_routes(RouteBinder& r);
void bind_reports_routes(RouteBinder& r);
void bind_exchange_routes(RouteBinder& r);

// The api_request command: normalise, lock, match, run.
Result<Reply> api_request(AppState& app, const ApiRequest& req);
// The reply envelope: data, then binary_base64 and content_type for binary replies.
std::string reply_envelope(const Reply& reply);
// The same reply as a JSON value, for inspection only: its keys are sorted,
// so it is not the wire form (use reply_envelope for that).
json reply_json(const Reply& reply);

// Serialise JSON for the wire; invalid UTF-8 from stored text is replaced.
std::string to_wire(const json& j);

}  // namespace selvane
