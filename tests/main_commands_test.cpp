// The command envelope as both transports hand it in: the window's command
// channel (a message object) and the bridge (a JSON request line).
#include "main/bridge.h"
#include "main/commands.h"
#include "support/app_support.h"

namespace selvane::testing {
namespace {

class CommandMessageTest : public AppFixture {
protected:
    // What a message answers, the error text with a leading "!".
    std::string answer(const json& message, std::string_view source) {
        std::string out = "(no answer)";
        int calls = 0;
        run_command_message(*app_, message, source, [&](Result<std::string> r) {
            ++calls;
            out = r.ok() ? r.value() : "!" + r.text();
        });
        EXPECT_EQ(calls, 1) << message.dump();
        return out;
    }
};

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
    for (std::string source : {"command message", "request line"}) {
        for (const Case& c : cases) {
            std::string expect = c.answer;
            if (auto at = expect.find("{source}"); at != std::string::npos) expect.replace(at, 8, source);
            EXPECT_EQ(answer(c.message, source), expect) << source << ": " << c.message.dump();
        }
    }
}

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
    for (const Case& c : cases) EXPECT_EQ(json::parse(run_json_line(*app_, c.line)), c.reply) << c.line;
}

}  // namespace
}  // namespace selvane::testing
