// The route table of the request channel and the dispatch of one request.
#include "main/router.h"

#include <algorithm>
#include <exception>
#include <map>

#include "books/routes.h"
#include "books/cashbook.h"
#include "exchange/reopen_books.h"
#include "exchange/routes.h"
#include "master/routes.h"
#include "reports/routes.h"
#include "store/base64.h"
#include "store/errors.h"
#include "store/unicode_upper.h"

namespace selvane {

namespace {

enum class Match { Exact, Prefix, PrefixSuffix };

enum class Reads;  // defined beside the route table below
enum class Unopened;

struct Route {
    std::string method;
    std::string path;  // the table's path, "{id}" included
    Match kind = Match::Exact;
    std::string prefix;   // up to and including the "/" before "{id}"
    std::string suffix;   // after "{id}"
    Reads reads{};        // how the router frames the handler's reading
    Unopened unopened{};  // whether it serves books that could not be opened
    Handler handler;
};

// How the router frames a route's reading of the books. A reply built from
// several statements reads one state of the books, so that it agrees with
// itself while another copy of the program writes: the router runs the
// handler inside one transaction. A route that reads the cash book's stored
// balances (or copies the database file, balances and all) reads them in a
// transaction that begins on settled books and holds the write lock until it
// ends, so that another copy of the program cannot mark them stale between
// the settling and the reading (settle_and_hold); the others read with the
// mark in place, which keeps entering and importing back-dated records free
// of recomputations. A restore replaces the books whole, mark and all, and
// reads none of them.
enum class Reads {
    // The router frames no reading: it runs the handler as it is. A route
    // that writes frames its own transactions (so does one that frames ATTACH
    // and DETACH, VACUUM or a transaction of its own, none of which runs
    // inside another); one that also reads balances asks for a settled
    // transaction itself: settle_and_hold in the books, the state's
    // settled_transaction elsewhere.
    not_read,
    // The router runs the handler inside one read transaction
    // (Transaction::read), which waits for no writer; the handler writes
    // nothing.
    one_state,
    // The router runs the handler inside one transaction on settled books.
    settle_first,
};
using enum Reads;

// Whether a route serves books that could not be opened because they are
// damaged (the state holds no connection then): only the system settings
// screen's backup information and the restore, the way back; every other
// route answers kDamagedBooks (or, while another copy of the program holds
// the books, kUploadsBusyText).
enum class Unopened { refused, served };
using enum Unopened;

struct RouteEntry {
    const char* key;  // "METHOD /path"
    Reads reads;
    Unopened unopened = refused;
};

// The fixed table of the request channel. Every entry gets its handler from
// the feature that serves it; one left without stops start-up.
const RouteEntry kRouteTable[] = {
    {"GET /api/members", one_state},
    {"POST /api/members", not_read},
    {"PUT /api/members/{id}", not_read},
    {"DELETE /api/members/{id}/photo", not_read},
    {"DELETE /api/members/{id}", not_read},
    {"GET /api/members/{id}/photo", one_state},
    {"POST /api/members/{id}/photo", not_read},
    {"GET /api/accounts", one_state},
    {"GET /api/accounts/next-code", one_state},
    {"POST /api/accounts", not_read},
    {"PUT /api/accounts/{id}", not_read},
    {"DELETE /api/accounts/{id}", not_read},
    {"GET /api/donations", one_state},
    {"GET /api/donations/count", one_state},
    {"GET /api/donations/items", one_state},
    {"GET /api/donations/by-member/{id}", one_state},
    {"GET /api/donations/member-summary", one_state},
    {"POST /api/donations", not_read},
    {"PUT /api/donations/{id}", not_read},
    {"DELETE /api/donations/{id}", not_read},
    {"GET /api/expenses", one_state},
    {"GET /api/expenses/count", one_state},
    {"GET /api/expenses/items", one_state},
    {"POST /api/expenses", not_read},
    {"PUT /api/expenses/{id}", not_read},
    {"DELETE /api/expenses/{id}", not_read},
    {"GET /api/cashbook", settle_first},
    {"GET /api/cashbook/count", one_state},
    {"GET /api/cashbook/summary", settle_first},
    {"POST /api/maintenance/recalc-cash", not_read},
    {"GET /api/journal", one_state},
    {"GET /api/journal/{id}/details", one_state},
    {"POST /api/journal", not_read},
    {"PUT /api/journal/{id}/review", not_read},
    {"GET /api/budgets", one_state},
    {"POST /api/budgets", not_read},
    {"DELETE /api/budgets/{id}", not_read},
    {"GET /api/settings/church", one_state},
    {"PUT /api/settings/church", not_read},
    {"GET /api/settings/church-seal", one_state},
    {"POST /api/settings/church-seal", not_read},
    {"GET /api/settings/data-period", one_state},
    {"POST /api/settings/generate-dummy-data", not_read},
    {"GET /api/reports/dashboard", one_state},
    {"GET /api/reports/period", one_state},
    {"GET /api/reports/opening-balance", one_state},
    {"GET /api/tax-receipts/next-serial", not_read},
    {"GET /api/tax-receipts/summary", one_state},
    {"POST /api/tax-receipts", not_read},
    {"GET /api/backup/info", one_state, served},
    {"GET /api/backup/download", settle_first},
    {"POST /api/backup/save", settle_first},
    {"POST /api/backup/restore", not_read, served},
    {"POST /api/backup/reset-clean", not_read},
    {"POST /api/backup/import-v31", not_read},
    {"GET /api/maintenance/consistency", settle_first},
    {"POST /api/export/excel", not_read},
};

class RouteTable : public RouteBinder {
public:
    RouteTable() {
        for (const RouteEntry& entry : kRouteTable) {
            std::string k(entry.key);
            Route r;
            r.reads = entry.reads;
            r.unopened = entry.unopened;
            size_t sp = k.find(' ');
            r.method = k.substr(0, sp);
            r.path = k.substr(sp + 1);
            size_t at = r.path.find("{id}");
            if (at != std::string::npos) {
                r.prefix = r.path.substr(0, at);
                r.suffix = r.path.substr(at + 4);
                r.kind = r.suffix.empty() ? Match::Prefix : Match::PrefixSuffix;
            }
            index_[k] = routes_.size();
            routes_.push_back(std::move(r));
        }
        // Photo routes are tested before the plain member routes.
        std::stable_sort(routes_.begin(), routes_.end(), [](const Route& a, const Route& b) {
            return a.kind == Match::PrefixSuffix && b.kind != Match::PrefixSuffix;
        });
        for (size_t n = 0; n < routes_.size(); ++n) index_[routes_[n].method + " " + routes_[n].path] = n;
        bind_master_routes(*this);
        bind_books_routes(*this);
        bind_reports_routes(*this);
        bind_exchange_routes(*this);
        for (const Route& r : routes_)
            if (!r.handler) std::terminate();  // a route of the table that no feature serves
    }

    void on(const std::string& key, Handler h) override {
        auto it = index_.find(key);
        if (it == index_.end()) std::terminate();  // a handler for a route that does not exist
        routes_[it->second].handler = std::move(h);
    }

    // The route and the id text, or nullptr.
    const Route* match(const std::string& method, const std::string& path, std::string& id_text) const {
        for (const Route& r : routes_) {
            if (r.method != method) continue;
            switch (r.kind) {
                case Match::Exact:
                    if (path == r.path) return &r;
                    break;
                case Match::Prefix:
                    if (path.size() >= r.prefix.size() && path.compare(0, r.prefix.size(), r.prefix) == 0) {
                        id_text = path.substr(path.rfind('/') + 1);
                        return &r;
                    }
                    break;
                case Match::PrefixSuffix:
                    if (path.size() >= r.prefix.size() && path.compare(0, r.prefix.size(), r.prefix) == 0 &&
                        path.size() >= r.suffix.size() &&
                        path.compare(path.size() - r.suffix.size(), r.suffix.size(), r.suffix) == 0) {
                        std::string_view rest(path);
                        while (rest.size() >= r.prefix.size() && rest.substr(0, r.prefix.size()) == r.prefix)
                            rest.remove_prefix(r.prefix.size());
                        while (rest.size() >= r.suffix.size() && rest.substr(rest.size() - r.suffix.size()) == r.suffix)
                            rest.remove_suffix(r.suffix.size());
                        id_text = std::string(rest);
                        return &r;
                    }
                    break;
            }
        }
        return nullptr;
    }

private:
    std::vector<Route> routes_;
    std::map<std::string, size_t> index_;
};

const RouteTable& table() {
    static const RouteTable t;
    return t;
}

// The transaction that a route's handler runs in, as the table frames it;
// none for a handler that frames its own, or on books without a connection.
Result<std::optional<Transaction>> frame_of(const Route& route, Ctx& ctx) {
    if (!ctx.app.db) return std::optional<Transaction>();
    switch (route.reads) {
        case not_read:
            break;
        case one_state:
            return std::optional<Transaction>(TRY(Transaction::read(ctx.db())));
        case settle_first:
            return std::optional<Transaction>(TRY(settle_and_hold(ctx.db())));
    }
    return std::optional<Transaction>();
}

// Runs a route's handler inside the transaction that its table entry names.
Result<Reply> run_route(const Route& route, Ctx& ctx) {
    std::optional<Transaction> tx = TRY(frame_of(route, ctx));
    Reply reply = TRY(route.handler(ctx));
    if (tx) TRY_S(tx->commit());
    return reply;
}

// Runs the route on the books as they are. Books without a connection are
// opened again first when their files have changed (another copy of the
// program may have restored them); while they stay unopened only the routes
// that serve them run. When the engine finds the live books damaged on the
// way, the connection ends there, so that no later write lands on them, and
// the answer is kDamagedBooks, which points to the restore, instead of the
// engine's own text.
Result<Reply> serve(const Route& route, Ctx& ctx) {
    if (!ctx.app.db) {
        Status reopened = reopen_books(ctx.app);
        if (!reopened.ok() && route.unopened != served) return reopened.error();
    }
    Result<Reply> reply = run_route(route, ctx);
    if (live_books_damaged(ctx.app)) {
        ctx.app.db.reset();
        ctx.app.unopened_seen.reset();
        return damaged_books();
    }
    return reply;
}

std::string normalize_path(const std::string& raw) {
    std::string p = raw.substr(0, raw.find('?'));
    while (!p.empty() && p.back() == '/') p.pop_back();
    if (p.empty()) p = "/";
    return p;
}

}  // namespace

std::vector<std::string> route_keys() {
    std::vector<std::string> keys;
    for (const RouteEntry& entry : kRouteTable) keys.emplace_back(entry.key);
    return keys;
}

std::optional<RouteFacts> route_facts(const std::string& method, const std::string& path) {
    std::string id_text;
    const Route* route = table().match(to_upper_full(method), normalize_path(path), id_text);
    if (!route) return std::nullopt;
    return RouteFacts{route->method + " " + route->path};
}

std::string reply_envelope(const Reply& reply) {
    std::string out = "{\"data\":" + to_wire(reply.data);
    if (reply.bytes) {
        out += ",\"binary_base64\":" + to_wire(base64_encode(*reply.bytes));
        out += ",\"content_type\":" + to_wire(reply.content_type);
    }
    out += "}";
    return out;
}

json reply_json(const Reply& reply) {
    json j = json::object();
    j["data"] = reply.data;
    if (reply.bytes) {
        j["binary_base64"] = base64_encode(*reply.bytes);
        j["content_type"] = reply.content_type;
    }
    return j;
}

Result<Reply> api_request(AppState& app, const ApiRequest& req) {
    const std::string method = to_upper_full(req.method);
    const std::string path = normalize_path(req.path);
    const RouteTable& routes = table();

    std::lock_guard<std::mutex> lock(app.mu);
    if (app.poisoned) return fail("database lock poisoned");

    std::string id_text;
    const Route* route = routes.match(method, path, id_text);
    if (!route || !route->handler) return fail("Unsupported API route: " + method + " " + path);

    std::optional<int64_t> id;
    if (route->kind != Match::Exact) id = TRY(parse_i64(id_text));

    Ctx ctx{app, id, req.params, req.body, req.files};
    try {
        return serve(*route, ctx);
    } catch (const std::exception& e) {
        app.poisoned = true;
        return fail(e.what());
    } catch (...) {
        app.poisoned = true;
        return fail("database lock poisoned");
    }
}

}  // namespace selvane
