#include "main/bridge.h"

#include <future>
#include <iostream>

#include "main/commands.h"

namespace selvane {

namespace {
std::string error_line(const std::string& text) { return "{\"ok\":false,\"error\":" + to_wire(text) + "}"; }
}  // namespace

std::string run_json_line(AppState& app, const std::string& line) {
    json msg = json::parse(line, nullptr, false);
    if (msg.is_discarded() || !msg.is_object()) return error_line("request line is not a JSON object");
    auto cmd = msg.find("cmd");
    if (cmd == msg.end() || !cmd->is_string()) return error_line("request line has no text `cmd`");
    static const json kNoArgs = json::object();
    auto found = msg.find("args");
    const json& args = found != msg.end() ? *found : kNoArgs;
    const std::string name = cmd->get<std::string>();

    std::promise<Result<std::string>> result;
    auto future = result.get_future();
    bool known = run_command(app, name, args, [&result](Result<std::string> r) { result.set_value(std::move(r)); });
    if (!known) return error_line("command " + name + " not found");
    Result<std::string> r = future.get();
    if (!r.ok()) return error_line(r.text());
    return "{\"ok\":true,\"value\":" + r.value() + "}";
}

Status HeadlessDesktop::open_folder(const std::filesystem::path&) { return {}; }

void HeadlessDesktop::pick_file(const FilePick&, std::function<void(std::optional<std::string>)> done) {
    done(std::nullopt);
}

}  // namespace selvane
