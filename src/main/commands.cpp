/*
 * Checks the page's commands and runs them by name, with error texts naming the argument and
 * command, and decides which documents are shown or may run commands. run_command_message unpacks
 * the {cmd, args} envelope and hands it to run_command, which validates arguments and calls one
 * handler, passing its result to done; run_page_message puts an own-page check in front.
 * read_api_request builds an ApiRequest after a nesting depth check.
 */
#include "main/commands.h"
#include "main/router.h"

#include <utility>
#include <vector>

namespace selvane {

namespace {

// Names a value for type errors: 3 gives "integer `3`"; objects and any type not listed fall into
// "map".
std::string describe(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "integer `" + v.dump() + "`";
        case json::value_t::number_float:
            return "floating point `" + v.dump() + "`";
        case json::value_t::string:
            return "string " + to_wire(v);
        case json::value_t::array:
            return "sequence";
        default:
            return "map";
    }
}

Error bad_arg(const char* key, const char* command, const std::string& why) {
    return fail(std::string("invalid args `") + key + "` for command `" + command + "`: " + why);
}

Error wrong_type(const char* key, const char* command, const json& v, const char* expected) {
    return bad_arg(key, command, "invalid type: " + describe(v) + ", expected " + expected);
}

// The command is named twice, as in "invalid args `path` for command `open_folder`: command
// open_folder missing required key path".
Error missing_key(const char* key, const char* command) {
    return bad_arg(key, command, std::string("command ") + command + " missing required key " + key);
}

// A text argument of a command.
Result<std::string> text_arg(const json& args, const char* key, const char* command) {
    // Args that are not an object, such as an array, are reported as a missing key rather than a
    // wrong type.
    if (!args.is_object() || !args.contains(key)) return missing_key(key, command);
    const json& v = args.at(key);
    if (!v.is_string()) return wrong_type(key, command, v, "a string");
    return v.get<std::string>();
}

// Nesting deeper than the channel's limit is refused before anything copies
// or walks the value recursively. Counted with an explicit stack.
constexpr size_t kMaxDepth = 128;

// Depth-first with an explicit stack, the root at depth 1; only arrays and objects count, so 128
// nested arrays pass and a 129th fails, while a scalar inside the 128th is fine.
bool too_deep(const json& root) {
    std::vector<std::pair<const json*, size_t>> todo{{&root, 1}};
    while (!todo.empty()) {
        auto [v, depth] = todo.back();
        todo.pop_back();
        if (!v->is_structured()) continue;
        if (depth > kMaxDepth) return true;
        for (const json& child : *v) todo.emplace_back(&child, depth + 1);
    }
    return false;
}

}  // namespace

Result<ApiRequest> read_api_request(const json& args) {
    const char* cmd = "api_request";
    const char* key = "request";
    if (!args.is_object() || !args.contains(key)) return missing_key(key, cmd);
    const json& r = args.at(key);
    if (!r.is_object()) return wrong_type(key, cmd, r, "struct ApiRequest");
    // Checked before params and body are copied into req, so an over-deep value is never copied.
    if (too_deep(r)) return bad_arg(key, cmd, "recursion limit exceeded");
    ApiRequest req;
    for (const char* field : {"method", "path"}) {
        auto it = r.find(field);
        if (it == r.end()) return bad_arg(key, cmd, std::string("missing field `") + field + "`");
        if (!it->is_string()) return wrong_type(key, cmd, *it, "a string");
        (std::string_view(field) == "method" ? req.method : req.path) = it->get<std::string>();
    }
    // params and body are taken as any JSON type, unchecked.
    if (auto it = r.find("params"); it != r.end()) req.params = *it;
    if (auto it = r.find("body"); it != r.end()) req.body = *it;
    if (auto it = r.find("files"); it != r.end()) {
        // files is optional, but when present every element must be an object with string filename
        // and content_base64; the first bad element fails the whole request.
        if (!it->is_array()) return wrong_type(key, cmd, *it, "a sequence");
        for (const json& f : *it) {
            if (!f.is_object()) return wrong_type(key, cmd, f, "struct UploadFilePayload");
            UploadFile up;
            for (const char* field : {"filename", "content_base64"}) {
                auto fit = f.find(field);
                if (fit == f.end()) return bad_arg(key, cmd, std::string("missing field `") + field + "`");
                if (!fit->is_string()) return wrong_type(key, cmd, *fit, "a string");
                (std::string_view(field) == "filename" ? up.filename : up.content_base64) = fit->get<std::string>();
            }
            req.files.push_back(std::move(up));
        }
    }
    return req;
}

// Each known name returns true even when its arguments fail, having passed the error to done;
// false comes only for unknown names.
bool run_command(AppState& app, const std::string& name, const json& args, CommandDone done) {
    if (name == "api_request") {
        auto req = read_api_request(args);
        if (!req.ok()) {
            done(req.error());
            return true;
        }
        auto reply = api_request(app, req.value());
        if (!reply.ok()) done(reply.error());
        else done(reply_envelope(reply.value()));
        return true;
    }
    if (name == "open_folder") {
        auto path = text_arg(args, "path", "open_folder");
        done(path.ok() ? open_folder_command(app, path.value()) : Result<std::string>(path.error()));
        return true;
    }
    if (name == "read_file_as_base64") {
        auto path = text_arg(args, "path", "read_file_as_base64");
        done(path.ok() ? read_file_as_base64_command(app, path.value()) : Result<std::string>(path.error()));
        return true;
    }
    if (name == "pick_restore_file") {
        auto dir = text_arg(args, "defaultDir", "pick_restore_file");
        if (!dir.ok()) done(dir.error());
        else
            pick_restore_file_command(app, dir.value(), [done = std::move(done)](std::string chosen) { done(chosen); });
        return true;
    }
    if (name == "write_series") {
        done(write_series_command(app));
        return true;
    }
    if (name == "keep_write_series") {
        auto screen = text_arg(args, "screen", "keep_write_series");
        if (!screen.ok()) done(screen.error());
        else done(keep_write_series_command(app, screen.value(), args.value("record", json())));
        return true;
    }
    return false;
}

void run_command_message(AppState& app, const json& message, std::string_view source, CommandDone done) {
    // find is called only on an object; the condition below tests is_object again before using
    // cmd.
    auto cmd = message.is_object() ? message.find("cmd") : message.end();
    if (!message.is_object() || cmd == message.end() || !cmd->is_string()) {
        done(fail(std::string(source) + " has no text `cmd`"));
        return;
    }
    // Static, so the reference handed to run_command stays valid; an empty object makes commands
    // report missing keys.
    static const json kNoArgs = json::object();
    auto args = message.find("args");
    const std::string name = cmd->get<std::string>();
    // done is copied rather than moved here because it is still needed for the not-found reply.
    if (!run_command(app, name, args == message.end() ? kNoArgs : *args, done))
        done(fail("command " + name + " not found"));
}

bool is_own_page(std::string_view uri) {
    const std::string_view prefix = kOwnPagePrefix;
    // A uri shorter than the prefix yields a shorter substring, which never compares equal.
    return uri.substr(0, prefix.size()) == prefix;
}

Navigation navigation_to(std::string_view uri, bool link_followed) {
    if (is_own_page(uri)) return Navigation::show;
    const std::string_view blob = "blob:";
    if (link_followed && uri.substr(0, blob.size()) == blob && is_own_page(uri.substr(blob.size())))
        return Navigation::save;
    return Navigation::refuse;
}

void run_page_message(AppState& app, std::string_view page_uri, const json& message, std::string_view source,
                      CommandDone done) {
    // Checked before the message is looked at, so nothing in it runs for a foreign document.
    if (!is_own_page(page_uri)) {
        done(fail(kNotOwnPage));
        return;
    }
    run_command_message(app, message, source, std::move(done));
}

}  // namespace selvane
