/*
 * Runs one JSON request line through the command dispatcher and wraps its outcome in an ok/value
 * or ok/error envelope, and supplies a desktop that opens nothing and answers every file pick with
 * no file.
 */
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
    std::promise<Result<std::string>> result;
    auto future = result.get_future();
    run_command_message(app, msg, "request line", [&result](Result<std::string> r) { result.set_value(std::move(r)); });
    // The promise turns the callback into a blocking wait, so a command that calls done later
    // keeps this call waiting until it does.
    Result<std::string> r = future.get();
    if (!r.ok()) return error_line(r.text());
    return "{\"ok\":true,\"value\":" + r.value() + "}";
}

Status HeadlessDesktop::open_folder(const std::filesystem::path&) { return {}; }

void HeadlessDesktop::pick_file(const FilePick&, std::function<void(std::optional<std::string>)> done) {
    done(std::nullopt);
}

}  // namespace selvane
