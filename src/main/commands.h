// The four commands the page may call, with their argument checks.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "main/api.h"

namespace selvane {

// Receives the command's result as JSON text, or its error text.
using CommandDone = std::function<void(Result<std::string>)>;

// Runs a command; returns false (and never calls done) when the name is not
// one of the program's commands. pick_restore_file calls done later, from the
// desktop's event loop; the others call it before returning.
bool run_command(AppState& app, const std::string& name, const json& args, CommandDone done);

// Checks the `request` argument the way the channel does; the error names the
// argument and the command.
Result<ApiRequest> read_api_request(const json& args);

// Command bodies that live with the exchange features.
Result<std::string> open_folder_command(AppState& app, const std::string& path);
Result<std::string> read_file_as_base64_command(const std::string& path);
void pick_restore_file_command(AppState& app, const std::string& default_dir, CommandDone done);

}  // namespace selvane
