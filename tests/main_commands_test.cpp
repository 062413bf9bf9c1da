// The command envelope as both transports hand it in: the window's command
// channel (a message object) and the bridge (a JSON request line).
#include "main/bridge.h"
#include "main/commands.h"
#include "support/exchange_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

// Runs command messages against the app held by AppFixture and flattens each reply into one
// string.
class CommandMessageTest : public AppFixture {
protected:
    // What a message answers, the error text with a leading "!".
    std::string answer(const json& message, std::string_view source) {
        // "(no answer)" survives only if the callback never runs, which the call count then
        // reports.
        std::string out = "(no answer)";
        int calls = 0;
        // run_command_message answers through a callback; each message must get exactly one call,
        // whether it succeeds or fails.
        run_command_message(*app_, message, source, [&](Result<std::string> r) {
            ++calls;
            // The leading "!" keeps error texts apart from successful answers, which are JSON
            // texts such as "null".
            out = r.ok() ? r.value() : "!" + r.text();
        });
        EXPECT_EQ(calls, 1) << message.dump();
        return out;
    }
};

// Each message is sent under both source names; only the envelope errors name the source, so one
// table covers both transports. The open_folder case shows an extra top-level key is ignored, and
// command names match case-sensitively.
TEST_F(CommandMessageTest, EnvelopeIsReadOnceForBothTransports) {
    const json members = {{"request", {{"method", "GET"}, {"path", "/api/members"}}}};
    struct Case {
        json message;
        std::string answer;  // with "{source}" for the transport's unit
    } cases[] = {
        {json{{"cmd", "api_request"}, {"args", members}}, R"({"data":[]})"},
        {json{{"cmd", "open_folder"}, {"args", {{"path", "/nowhere"}}}, {"extra", 1}}, "null"},
        {json{{"cmd", "no_such_command"}}, "!command no_such_command not found"},
        {json{{"cmd", "API_REQUEST"}, {"args", members}}, "!command API_REQUEST not found"},
        {json{{"cmd", "api_request"}},
         "!invalid args `request` for command `api_request`: command api_request missing required key request"},
        {json{{"cmd", "api_request"}, {"args", nullptr}},
         "!invalid args `request` for command `api_request`: command api_request missing required key request"},
        {json{{"args", members}}, "!{source} has no text `cmd`"},
        {json{{"cmd", 7}}, "!{source} has no text `cmd`"},
        {json{{"cmd", nullptr}}, "!{source} has no text `cmd`"},
        {json::array({"api_request"}), "!{source} has no text `cmd`"},
        {json("api_request"), "!{source} has no text `cmd`"},
    };
    // The source string is passed through as given and becomes the subject of envelope errors.
    for (std::string source : {"command message", "request line"}) {
        for (const Case& c : cases) {
            std::string expect = c.answer;
            // 8 is the length of "{source}", so "!{source} has no text `cmd`" becomes, for
            // example, "!request line has no text `cmd`".
            if (auto at = expect.find("{source}"); at != std::string::npos) expect.replace(at, 8, source);
            EXPECT_EQ(answer(c.message, source), expect) << source << ": " << c.message.dump();
        }
    }
}

// The window serves a message only when the page that sent it is the
// program's own: a document dropped on it, a blank page or a picture's
// address runs nothing, neither a write nor a read of a file.
TEST_F(CommandMessageTest, OnlyTheProgramsOwnPageIsServed) {
    // The file exists and is passed to choose, so on an own page the read runs against a real
    // file.
    const fs::path chosen = root_ / "chosen.db";
    spit(chosen, "chosen");
    choose(chosen);
    // Generating dummy data is the write probe; its effect is checked through the member count
    // after both messages.
    const json add_member = {
        {"cmd", "api_request"},
        {"args", {{"request", {{"method", "POST"}, {"path", "/api/settings/generate-dummy-data"}}}}}};
    const json read_file = {{"cmd", "read_file_as_base64"}, {"args", {{"path", chosen.string()}}}};
    struct Case {
        std::string page;
        bool own;
    } cases[] = {
        {"selvane://app/", true},
        {"selvane://app/donations", true},
        {"selvane://app/index.html?x=1#top", true},
        {"data:text/html,<script>window.webkit.messageHandlers.selvane.postMessage({})</script>", false},
        {"about:blank", false},
        {"data:image/png;base64,iVBORw0KGgo=", false},
        {"blob:selvane://app/6f1c2a9e-0d4b-4c1e-9a53-2f9d7b3e8c10", false},
        {"file:///home/u/page.html", false},
        {"http://127.0.0.1:8080/", false},
        {"selvane://app", false},
        {"selvane://apps/", false},
        {"selvane://app.example/", false},
        {"selvane://user@app/", false},
        {"selvane:app/", false},
        {" selvane://app/", false},
        {"", false},
    };
    // Each page is checked both by is_own_page and by run_page_message, so the predicate and the
    // gate must agree.
    for (const Case& c : cases) {
        EXPECT_EQ(is_own_page(c.page), c.own) << c.page;
        // The count before the messages is what a refused page must leave unchanged.
        const int64_t members = count(db(), "members");
        // Both a write and a file read are sent for every page, so neither kind slips past the
        // gate.
        for (const json& message : {add_member, read_file}) {
            std::string out = "(no answer)";
            int calls = 0;
            run_page_message(*app_, c.page, message, "command message", [&](Result<std::string> r) {
                ++calls;
                out = r.ok() ? r.value() : "!" + r.text();
            });
            EXPECT_EQ(calls, 1) << c.page;
            // On an own page the answer must not start with "!", that is, must not be an error;
            // otherwise it must be exactly kNotOwnPage.
            if (c.own) EXPECT_NE(out.rfind("!", 0), 0u) << c.page << ": " << out;
            else EXPECT_EQ(out, std::string("!") + kNotOwnPage) << c.page;
        }
        // An own page is expected to leave exactly 1 counted member; any other page leaves the
        // earlier count.
        EXPECT_EQ(count(db(), "members"), c.own ? 1 : members) << c.page;
    }
}

// The window shows only the program's own page; a link the page follows to a
// blob of its own is its download; any other navigation is refused.
TEST(NavigationTest, OnlyTheOwnPageIsShownAndOnlyItsBlobsSaved) {
    // A blob URL under the program's own origin; whether it is saved depends on whether a link was
    // followed to it.
    const std::string own_blob = "blob:selvane://app/6f1c2a9e-0d4b-4c1e-9a53-2f9d7b3e8c10";
    struct Case {
        std::string uri;
        bool link_followed;
        Navigation choice;
    } cases[] = {
        {"selvane://app/", false, Navigation::show},
        {"selvane://app/settings", true, Navigation::show},
        {own_blob, true, Navigation::save},
        {own_blob, false, Navigation::refuse},  // a picture of the page dropped on it
        {"blob:null/6f1c2a9e-0d4b-4c1e-9a53-2f9d7b3e8c10", true, Navigation::refuse},
        {"blob:http://127.0.0.1/6f1c2a9e", true, Navigation::refuse},
        {"data:text/html,<script>alert(1)</script>", false, Navigation::refuse},
        {"data:image/png;base64,iVBORw0KGgo=", true, Navigation::refuse},
        {"about:blank", false, Navigation::refuse},
        {"about:blank", true, Navigation::refuse},
        {"file:///home/u/enhanced_parish_ledger.db", false, Navigation::refuse},
        {"https://example.com/", true, Navigation::refuse},
        {"selvane://apps/", true, Navigation::refuse},
        {"", false, Navigation::refuse},
    };
    // navigation_to decides from the address and the link flag together: the own blob is saved
    // when followed but refused otherwise, and blobs of any other origin are refused even when
    // followed.
    for (const Case& c : cases)
        EXPECT_EQ(navigation_to(c.uri, c.link_followed), c.choice) << c.uri << " " << c.link_followed;
}

// run_json_line parses a raw line and returns a JSON reply with "ok" plus "value" or "error";
// broken JSON and a non-object both give "request line is not a JSON object".
TEST_F(CommandMessageTest, BridgeLineWrapsTheAnswer) {
    struct Case {
        std::string line;
        json reply;
    } cases[] = {
        {R"({"cmd":"open_folder","args":{"path":"/nowhere"}})", {{"ok", true}, {"value", nullptr}}},
        {R"({"cmd":"nope"})", {{"ok", false}, {"error", "command nope not found"}}},
        {R"({"args":{}})", {{"ok", false}, {"error", "request line has no text `cmd`"}}},
        {R"(["api_request"])", {{"ok", false}, {"error", "request line is not a JSON object"}}},
        {R"({"cmd":)", {{"ok", false}, {"error", "request line is not a JSON object"}}},
    };
    // The reply is parsed before comparing, so key order and spacing do not matter.
    for (const Case& c : cases) EXPECT_EQ(json::parse(run_json_line(*app_, c.line)), c.reply) << c.line;
}

}  // namespace
}  // namespace selvane::testing
