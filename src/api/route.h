// What a route handler receives, and the binder that takes each handler.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/reply.h"
#include "api/request.h"
#include "api/state.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

// What a handler gets while the router holds the lock.
struct Ctx {
    AppState& app;
    std::optional<int64_t> id;
    const json& params;
    const json& body;
    const std::vector<UploadFile>& files;
    // The live connection. There is none on books that could not be opened
    // because they are damaged, and then only the routes that serve such
    // books run (the router's table says which).
    Db& db() { return *app.db; }
    const fs::path& root() const { return app.root; }  // the data root
    // A transaction on the live connection that begins on settled books and
    // holds them until it ends.
    Result<Transaction> settled_transaction() {
        if (!app.settled_transaction) return fail("settling not set");
        return app.settled_transaction(db());
    }
};

// A route's handler: the reply, or the error text.
using Handler = std::function<Result<Reply>(Ctx&)>;

// Binds handlers to entries of the fixed route table, keyed "METHOD /path".
class RouteBinder {
public:
    virtual ~RouteBinder() = default;
    // Binds `h` to the table entry `key`; a key not in the table ends the program.
    virtual void on(const std::string& key, Handler h) = 0;
};

}  // namespace selvane
