// The page's command channel: window.webkit.messageHandlers.selvane.postMessage({cmd, args})
// returns a promise that resolves with the command's result as JSON text, or
// rejects with the bare error text.
//
// Only the program's own page reaches it. The engine's handler is registered
// in a script world of the channel's own, where no document's scripts run:
// only the channel's end below, injected into the top frame of the program's
// own page and nowhere else. So a document of any other address, or any
// frame, has no handler to post to. Into the page's own world, on that same
// page only, a second script puts the postMessage the page calls; it talks to
// the channel's end over a message port that only the two of them hold. And
// a message is served only while the view shows the program's own page
// (run_page_message).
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

// The world of the channel's end, and the two scripts of the channel.
constexpr char kWorld[] = "selvane-channel";

// In the channel's world: takes the port that the page's script posts to its
// own window, once, and carries each message to the handler and its answer back.
constexpr char kWorldEnd[] = R"js((() => {
  const handler = window.webkit.messageHandlers.selvane;
  let taken = false;
  window.addEventListener('message', (event) => {
    if (taken || event.source !== window || event.data !== 'selvane-channel' || event.ports.length !== 1) return;
    taken = true;
    event.stopImmediatePropagation();
    const port = event.ports[0];
    port.onmessage = ({ data: { id, message } }) => {
      handler.postMessage(message).then(
        (value) => port.postMessage({ id, ok: true, value }),
        (error) => port.postMessage({ id, ok: false, error: error instanceof Error ? error.message : String(error) }));
    };
  }, true);
})();)js";

// In the page's world: the page's postMessage, over the port.
constexpr char kPageEnd[] = R"js((() => {
  const channel = new MessageChannel();
  const waiting = new Map();
  let next = 0;
  channel.port1.onmessage = ({ data: { id, ok, value, error } }) => {
    const call = waiting.get(id);
    if (!call) return;
    waiting.delete(id);
    if (ok) call.resolve(value);
    else call.reject(new Error(error));
  };
  window.postMessage('selvane-channel', '*', [channel.port2]);
  const postMessage = (message) => new Promise((resolve, reject) => {
    const id = next++;
    waiting.set(id, { resolve, reject });
    channel.port1.postMessage({ id, message });
  });
  const selvane = Object.freeze({ postMessage });
  Object.defineProperty(window, 'webkit', { value: Object.freeze({ messageHandlers: Object.freeze({ selvane }) }) });
})();)js";

void add_channel_scripts(WebKitUserContentManager* manager) {
    const std::string own_page = std::string(kOwnPagePrefix) + "*";
    const char* allow[] = {own_page.c_str(), nullptr};
    WebKitUserScript* world_end =
        webkit_user_script_new_for_world(kWorldEnd, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, allow, nullptr);
    WebKitUserScript* page_end = webkit_user_script_new(kPageEnd, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager, world_end);
    webkit_user_content_manager_add_script(manager, page_end);
    webkit_user_script_unref(world_end);
    webkit_user_script_unref(page_end);
}

struct Channel {
    AppState& app;
    WebKitWebView* view;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    const Channel& channel = *static_cast<Channel*>(data);
    AppState& app = channel.app;
    const char* page = webkit_web_view_get_uri(channel.view);
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    try {
        run_page_message(app, page ? page : "", message_json(value), "command message",
                         [pending](Result<std::string> r) {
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

void attach_command_channel(WebKitWebView* view, AppState& app) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    g_signal_connect_data(
        manager, "script-message-with-reply-received::selvane", G_CALLBACK(on_message), new Channel{app, view},
        [](gpointer p, GClosure*) { delete static_cast<Channel*>(p); }, GConnectFlags(0));
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "selvane", kWorld);
    add_channel_scripts(manager);
}

}  // namespace selvane::gtk
