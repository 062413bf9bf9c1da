#include <algorithm>
#include <exception>
#include <map>

#include "books/stale_balances.h"
#include "main/api.h"
#include "store/unicode_upper.h"
#include "store/errors.h"
#include "store/values.h"

namespace selvane {

namespace {

enum class Match { Exact, Prefix, PrefixSuffix };

struct Route {
    std::string method;
    std::string path;    // the table's path, "{id}" included
    Match kind = Match::Exact;
    std::string prefix;  // up to and including the "/" before "{id}"
    std::string suffix;  // after "{id}"
    bool settles = true;  // settles stale balances before the handler runs
    Handler handler;
};

// The fixed table of the request channel. Routes whose feature is not bound
// answer like an unknown route.
const char* const kRouteTable[] = {
    "GET /api/members",
    "POST /api/members",
    "PUT /api/members/{id}",
    "DELETE /api/members/{id}/photo",
    "DELETE /api/members/{id}",
    "GET /api/members/{id}/photo",
    "POST /api/members/{id}/photo",
    "GET /api/accounts",
    "GET /api/accounts/next-code",
    "POST /api/accounts",
    "PUT /api/accounts/{id}",
    "DELETE /api/accounts/{id}",
    "GET /api/donations",
    "GET /api/donations/count",
    "GET /api/donations/items",
    "GET /api/donations/by-member/{id}",
    "GET /api/donations/member-summary",
    "POST /api/donations",
    "PUT /api/donations/{id}",
    "DELETE /api/donations/{id}",
    "GET /api/expenses",
    "GET /api/expenses/count",
    "GET /api/expenses/items",
    "POST /api/expenses",
    "PUT /api/expenses/{id}",
    "DELETE /api/expenses/{id}",
    "GET /api/cashbook",
    "GET /api/cashbook/count",
    "GET /api/cashbook/summary",
    "POST /api/maintenance/recalc-cash",
    "GET /api/journal",
    "GET /api/journal/{id}/details",
    "POST /api/journal",
    "PUT /api/journal/{id}/review",
    "GET /api/budgets",
    "POST /api/budgets",
    "DELETE /api/budgets/{id}",
    "GET /api/settings/church",
    "PUT /api/settings/church",
    "GET /api/settings/church-seal",
    "POST /api/settings/church-seal",
    "GET /api/settings/data-period",
    "POST /api/settings/generate-dummy-data",
    "GET /api/reports/dashboard",
    "GET /api/reports/period",
    "GET /api/reports/opening-balance",
    "GET /api/tax-receipts/next-serial",
    "GET /api/tax-receipts/summary",
    "POST /api/tax-receipts",
    "GET /api/backup/info",
    "GET /api/backup/download",
    "POST /api/backup/save",
    "POST /api/backup/restore",
    "POST /api/backup/reset-clean",
    "POST /api/backup/import-v31",
    "GET /api/maintenance/consistency",
    "POST /api/export/excel",
};

// Routes that neither read the cash book's stored balances nor copy the
// database file. Every other route first settles the balances that a change
// before the last day left stale, so a new route is right by default; only
// these run with a mark in place, which keeps entering and importing
// back-dated records free of recomputations.
const char* const kBalanceBlindRoutes[] = {
    "GET /api/members",
    "POST /api/members",
    "PUT /api/members/{id}",
    "DELETE /api/members/{id}/photo",
    "DELETE /api/members/{id}",
    "GET /api/members/{id}/photo",
    "POST /api/members/{id}/photo",
    "GET /api/accounts",
    "GET /api/accounts/next-code",
    "POST /api/accounts",
    "PUT /api/accounts/{id}",
    "DELETE /api/accounts/{id}",
    "GET /api/donations",
    "GET /api/donations/count",
    "GET /api/donations/items",
    "GET /api/donations/by-member/{id}",
    "GET /api/donations/member-summary",
    "POST /api/donations",
    "PUT /api/donations/{id}",
    "DELETE /api/donations/{id}",
    "GET /api/expenses",
    "GET /api/expenses/count",
    "GET /api/expenses/items",
    "POST /api/expenses",
    "PUT /api/expenses/{id}",
    "DELETE /api/expenses/{id}",
    "GET /api/cashbook/count",
    "GET /api/journal",
    "GET /api/journal/{id}/details",
    "POST /api/journal",
    "PUT /api/journal/{id}/review",
    "GET /api/budgets",
    "POST /api/budgets",
    "DELETE /api/budgets/{id}",
    "GET /api/settings/church",
    "PUT /api/settings/church",
    "GET /api/settings/church-seal",
    "POST /api/settings/church-seal",
    "GET /api/settings/data-period",
    "GET /api/reports/dashboard",
    "GET /api/reports/period",
    "GET /api/reports/opening-balance",
    "GET /api/tax-receipts/next-serial",
    "GET /api/tax-receipts/summary",
    "POST /api/tax-receipts",
    "GET /api/backup/info",
    "POST /api/export/excel",
};

class RouteTable : public RouteBinder {
public:
    RouteTable() {
        for (const char* key : kRouteTable) {
            std::string k(key);
            Route r;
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
        for (const char* key : kBalanceBlindRoutes) {
            auto it = index_.find(key);
            if (it == index_.end()) std::terminate();  // a listed route that does not exist
            routes_[it->second].settles = false;
        }
        bind_count_routes();
        bind_master_routes(*this);
        bind_books_routes(*this);
        bind_reports_routes(*this);
        bind_exchange_routes(*this);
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
                        while (rest.size() >= r.suffix.size() &&
                               rest.substr(rest.size() - r.suffix.size()) == r.suffix)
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
    void bind_count_routes() {
        on("GET /api/donations/count", [](Ctx& c) -> Result<Reply> {
            auto [start, end] = date_range(c.params, start_year(), today_s());
            return count_rows(c.db(), "donations", "donation_date", start, end, i(c.params, "member_id"));
        });
        on("GET /api/expenses/count", [](Ctx& c) -> Result<Reply> {
            auto [start, end] = date_range(c.params, start_year(), today_s());
            return count_rows(c.db(), "expenses", "expense_date", start, end, std::nullopt);
        });
        on("GET /api/cashbook/count", [](Ctx& c) -> Result<Reply> {
            auto [start, end] = date_range(c.params, month_start(), today_s());
            return count_rows(c.db(), "cash_book", "transaction_date", start, end, std::nullopt);
        });
    }

    std::vector<Route> routes_;
    std::map<std::string, size_t> index_;
};

const RouteTable& table() {
    static const RouteTable t;
    return t;
}

std::string normalize_path(const std::string& raw) {
    std::string p = raw.substr(0, raw.find('?'));
    while (!p.empty() && p.back() == '/') p.pop_back();
    if (p.empty()) p = "/";
    return p;
}

}  // namespace

Reply bin(std::string bytes, std::string content_type) {
    Reply r(nullptr);
    r.bytes = std::move(bytes);
    r.content_type = std::move(content_type);
    return r;
}

std::string to_wire(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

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
        if (route->settles) TRY_S(settle_balances(ctx.db()));
        return route->handler(ctx);
    } catch (const std::exception& e) {
        app.poisoned = true;
        return fail(e.what());
    } catch (...) {
        app.poisoned = true;
        return fail("database lock poisoned");
    }
}

}  // namespace selvane
