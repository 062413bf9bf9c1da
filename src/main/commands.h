// The commands the page may call (the program's four, and the two that keep
// the page's records of its series of writes), with their argument checks, and the
// {"cmd": ..., "args": {...}} envelope both transports (the window's command
// channel and the bridge) hand them in.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/request.h"
#include "api/state.h"
#include "exchange/commands.h"

namespace selvane {

// Receives a command's result as JSON text, or its error text.
using CommandDone = std::function<void(Result<std::string>)>;

// Runs a command; returns false (and never calls done) when the name is not
// one of the program's commands. pick_restore_file calls done later, from the
// desktop's event loop; the others call it before returning.
bool run_command(AppState& app, const std::string& name, const json& args, CommandDone done);

// Runs the command a message names and calls done exactly once. A message that
// is not an object or has no text `cmd` answers "<source> has no text `cmd`"
// (source names the transport's unit, as "request line"), a name that is not a
// command "command <name> not found"; missing `args` are an empty object.
void run_command_message(AppState& app, const json& message, std::string_view source, CommandDone done);

// The program's own page: the documents the window loads from its embedded
// UI, all under this prefix. Only they are shown, and only their messages run.
inline constexpr char kOwnPagePrefix[] = "selvane://app/";
inline constexpr char kNotOwnPage[] = "Commands are served only to the program's own page";

// Whether the document at `uri` (as the web engine reports it) is the
// program's own page.
bool is_own_page(std::string_view uri);

// What the window does with a navigation to `uri` in any of its frames: the
// program's own page is shown; a link the page follows to a blob of its own
// (the page's downloads) is saved, never shown; anything else (a drop on the
// page, a link elsewhere, a file) is refused and changes nothing.
enum class Navigation { show, save, refuse };
Navigation navigation_to(std::string_view uri, bool link_followed);

// run_command_message for a message sent by the document at page_uri: from
// any document but the program's own page it answers kNotOwnPage and runs
// nothing.
void run_page_message(AppState& app, std::string_view page_uri, const json& message, std::string_view source,
                      CommandDone done);

// Checks the `request` argument the way the channel does; the error names the
// argument and the command.
Result<ApiRequest> read_api_request(const json& args);

}  // namespace selvane
