// Every route answers the same whether a recomputation is pending or not, the
// routes that settle the balances first too: a route that reads stored
// balances without settling them shows a back-dated row with balance 0 and
// every later balance short, and fails here; so does one whose settling
// changes its answer. The requests are those of the fuzz corpus, which must
// hold one for every route of the table.
#include <fstream>
#include <set>
#include <sstream>

#include "books/cashbook.h"
#include "fuzz/replay.h"
#include "main/bridge.h"
#include "store/queries.h"
#include "support/app_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus_inputs() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(fs::path(SELVANE_SOURCE_DIR) / "tests" / "fuzz" / "corpus"))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// One request of an input and what it was answered.
struct Answer {
    std::string request;
    std::optional<RouteFacts> route;  // none for a command that is no request
    std::string reply;
};

std::string text_of(const json& v, const char* key) {
    auto it = v.find(key);
    return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// What a copy of the books holds that the balance rule rules: the balances
// that whoever opens it reads, its mark settled (the copy is left as it was).
std::string balances_in(const std::string& file) {
    auto copy = Db::open(file);
    if (!copy.ok()) return "unreadable: " + copy.text();
    auto tx = Transaction::begin(*copy.value());
    if (!tx.ok()) return "unreadable: " + tx.text();
    Status settled = settle_balances(*copy.value());
    auto rows = qs(*copy.value(), "SELECT id, balance FROM cash_book ORDER BY id");
    return (settled.ok() ? "" : "unsettled: " + settled.text()) + (rows.ok() ? to_wire(rows.value()) : rows.text());
}

// A reply that names a copy of the books it wrote (a backup, the safety copy
// before a reset, restore or import) stands for what that copy holds: the
// name alone would hide stale balances inside the file.
std::string with_copies_opened(std::string envelope) {
    json reply = json::parse(envelope, nullptr, false);
    if (!reply.is_object() || !reply["data"].is_object()) return envelope;
    for (const char* key : {"saved_path", "backup_file"}) {
        std::string file = text_of(reply["data"], key);
        if (!file.empty()) reply["data"][key] = file + " holding " + balances_in(file);
    }
    return to_wire(reply);
}

Answer answer_api(AppState& app, const json& request) {
    Answer a{to_wire(request), route_facts(text_of(request, "method"), text_of(request, "path")), ""};
    auto req = read_api_request(json{{"request", request}});
    if (!req.ok()) return a.reply = "refused: " + req.text(), a;
    auto reply = api_request(app, req.value());
    a.reply = reply.ok() ? with_copies_opened(reply_envelope(reply.value())) : "failed: " + reply.text();
    return a;
}

Answer answer_item(AppState& app, const json& item) {
    if (!item.contains("cmd")) return answer_api(app, item);
    const json args = item.value("args", json::object());
    Answer a{to_wire(item), std::nullopt, "command not run"};
    if (args.contains("request"))
        a.route = route_facts(text_of(args["request"], "method"), text_of(args["request"], "path"));
    (void)run_command(app, item["cmd"].get<std::string>(), args, [&](Result<std::string> r) {
        a.reply = r.ok() ? with_copies_opened(r.value()) : "failed: " + r.text();
    });
    return a;
}

// The answers to an input, the way the fuzz target runs it.
std::vector<Answer> answers(AppState& app, const std::string& text) {
    json input = json::parse(text, nullptr, false);
    if (input.is_object()) return {answer_item(app, input)};
    std::vector<Answer> out;
    if (input.is_array()) {
        for (const json& item : input) out.push_back(answer_item(app, item));
    } else {
        out.push_back({text, std::nullopt, run_json_line(app, text)});
    }
    return out;
}

class SettledReads : public AppFixture {
protected:
    // The seeded books with an offering before their last day, so that the
    // stored balances from 2024-03-01 on wait for a recomputation; then that
    // recomputation, or not, and the input.
    std::vector<Answer> run(const std::string& input, bool settled) {
        app_.reset();
        fs::remove_all(root_);
        fs::create_directories(root_);
        ClockPin pin{"2024-04-15 12:00:00"};
        reopen();
        EXPECT_TRUE(robust::seed_books(*app_).ok());
        json gift = {{"donation_date", "2024-03-01"}, {"account_id", robust::kIncomeLeaf}, {"amount", 7000}};
        EXPECT_TRUE(call("POST", "/api/donations", nullptr, gift).ok());
        EXPECT_EQ(stale_balances_from(db()).value(), "2024-03-01");
        if (settled) EXPECT_TRUE(settle_balances(db()).ok());
        return answers(*app_, input);
    }
};

TEST_F(SettledReads, EveryRouteAnswersAsOnSettledBooks) {
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_DOWNLOAD_DIR", (root_ / "Downloads").c_str(), 1);
    std::set<std::string> reached;
    for (const fs::path& file : corpus_inputs()) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<Answer> settled = run(text.str(), true), pending = run(text.str(), false);
        ASSERT_EQ(settled.size(), pending.size());
        for (size_t n = 0; n < settled.size(); ++n) {
            SCOPED_TRACE(settled[n].request);
            if (settled[n].route) reached.insert(settled[n].route->key);
            EXPECT_EQ(pending[n].reply, settled[n].reply);
        }
    }
    // A route without a request in the corpus would escape the comparison.
    for (const std::string& key : route_keys()) EXPECT_TRUE(reached.count(key)) << key << " has no corpus input";
}

}  // namespace
}  // namespace selvane::testing
