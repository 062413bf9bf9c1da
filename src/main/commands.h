// The four commands the page may call, with their argument checks.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/request.h"
#include "api/state.h"
#include "exchange/commands.h"

namespace selvane {

// Runs a command; returns false (and never calls done) when the name is not
// one of the program's commands. pick_restore_file calls done later, from the
// desktop's event loop; the others call it before returning.
bool run_command(AppState& app, const std::string& name, const json& args, CommandDone done);

// Checks the `request` argument the way the channel does; the error names the
// argument and the command.
Result<ApiRequest> read_api_request(const json& args);

}  // namespace selvane
