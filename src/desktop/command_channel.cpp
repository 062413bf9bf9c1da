// The page's command channel: window.webkit.messageHandlers.selvane.postMessage({cmd, args})
// returns a promise that resolves with the command's result as JSON text, or
// rejects with the bare error text.
#include <exception>
#include <memory>
#include <string>

#include "main/commands.h"
#include "desktop/parts.h"

namespace selvane::gtk {

namespace {

// One message's reply, kept alive until the command answers (a file dialog
// answers from a later turn of the event loop). A reply dropped unanswered
// rejects the promise rather than resolving it with nothing.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        if (!answered_) webkit_script_message_reply_return_error_message(reply_, "command ended without a reply");
        webkit_script_message_reply_unref(reply_);
        g_object_unref(context_);
    }

    void resolve(const std::string& json_text) {
        if (answered_) return;
        answered_ = true;
        JSCValue* value = jsc_value_new_string(context_, json_text.c_str());
        webkit_script_message_reply_return_value(reply_, value);
        g_object_unref(value);
    }

    void reject(const std::string& text) {
        if (answered_) return;
        answered_ = true;
        webkit_script_message_reply_return_error_message(reply_, text.c_str());
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    bool answered_ = false;
};

json message_json(JSCValue* value) {
    char* text = jsc_value_to_json(value, 0);
    if (!text) return json();
    json msg = json::parse(text, nullptr, false);
    g_free(text);
    return msg;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    AppState& app = *static_cast<AppState*>(data);
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    try {
        json message = message_json(value);
        if (auto kept = series_record_command(app, message)) {
            if (kept->ok()) pending->resolve(kept->value());
            else pending->reject(kept->text());
            return TRUE;
        }
        run_command_message(app, message, "command message", [pending](Result<std::string> r) {
            if (r.ok()) pending->resolve(r.value());
            else pending->reject(r.text());
        });
    } catch (const std::exception& e) {
        pending->reject(e.what());
    } catch (...) {
        pending->reject("command failed");
    }
    return TRUE;
}

}  // namespace

void attach_command_channel(WebKitUserContentManager* manager, AppState& app) {
    g_signal_connect(manager, "script-message-with-reply-received::selvane", G_CALLBACK(on_message), &app);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "selvane", nullptr);
}

}  // namespace selvane::gtk
