// How one fuzz input is run against the program, shared by the fuzz target and
// the GoogleTest that replays the kept regression inputs.
//
// An input is one of
//   - a JSON object {"cmd": name, "args": {...}}: run through run_command;
//   - a JSON object with "method" and "path": an ApiRequest, checked the way
//     the channel checks it and sent to api_request;
//   - a JSON array of such objects: sent in turn, so that sequences (create,
//     then change, then delete) are reached;
//   - anything else: handed to the bridge's line reader as one request line.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include "../support/robustness_support.h"
#include "main/router.h"
#include "main/bridge.h"
#include "main/commands.h"

namespace selvane::robust {

// The starting books of every input: the seed chart and members, and a few
// records through the real routes when they are bound.
inline Status seed_books(AppState& app) {
    TRY_S(app.db->exec(kSeedAccounts));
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
    return {};
}

struct InputOutcome {
    // The input used a route after which the consistency report may rightly
    // complain: restore and version 3.1 import bring foreign books, and an
    // account used only by journal lines may be removed.
    bool loosened = false;
};

namespace detail {

inline bool loosens_books(const json& req) {
    if (!req.is_object()) return false;
    auto text = [&](const char* k) {
        auto it = req.find(k);
        return it != req.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    std::string path = text("path"), method = text("method");
    for (char& ch : method) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return path.find("/api/backup/restore") != std::string::npos ||
           path.find("/api/backup/import-v31") != std::string::npos ||
           (method == "DELETE" && path.find("/api/accounts") != std::string::npos);
}

// Values are moved, never copied: a copy recurses once per nesting level, and
// the program itself refuses deep nesting before it copies anything.
inline void run_item(AppState& app, json& item, InputOutcome& out) {
    if (!item.is_object()) return;
    if (item.contains("cmd")) {
        if (!item["cmd"].is_string()) return;
        static const json kNoArgs = json::object();
        auto found = item.find("args");
        const json& args = found != item.end() ? *found : kNoArgs;
        if (args.is_object() && args.contains("request")) out.loosened |= loosens_books(args["request"]);
        // The file-reading command reads only a file the restore's dialog
        // returned, and the headless dialog returns none: every read it is
        // given is refused unread, whatever the path.
        (void)run_command(app, item["cmd"].get<std::string>(), args, [](Result<std::string>) {});
        return;
    }
    out.loosened |= loosens_books(item);
    json wrapper = json::object();
    wrapper["request"] = std::move(item);
    auto req = read_api_request(wrapper);
    if (req.ok()) (void)api_request(app, req.value());
}

}  // namespace detail

inline InputOutcome run_input(AppState& app, std::string_view text) {
    InputOutcome out;
    json input = json::parse(text, nullptr, false);
    if (input.is_discarded() || (!input.is_object() && !input.is_array())) {
        if (text.find('\n') == std::string_view::npos) (void)run_json_line(app, std::string(text));
    } else if (input.is_array()) {
        for (json& item : input) detail::run_item(app, item, out);
    } else {
        detail::run_item(app, input, out);
    }
    return out;
}

// What is wrong with the books after an input, or "" when nothing is. A
// member id is stored without a check that the member exists (when the giver's
// name is given), so that one count is not held against an input.
inline std::string books_fault(AppState& app, const InputOutcome& out) {
    if (app.poisoned) return "a handler let an exception escape; the request lock is poisoned";
    if (out.loosened) return "";
    ApiRequest req{"GET", "/api/maintenance/consistency", nullptr, nullptr, {}};
    auto reply = api_request(app, req);
    if (!reply.ok()) {
        if (reply.text().rfind("Unsupported API route", 0) == 0) return "";
        return "consistency report failed: " + reply.text();
    }
    const json& data = reply.value().data;
    if (!data.is_object() || !data.contains("checks")) return "consistency report without checks: " + to_wire(data);
    for (const auto& [check, count] : data["checks"].items())
        if (check != "donations_without_member" && count != 0) return "books inconsistent: " + to_wire(data);
    return "";
}

}  // namespace selvane::robust
