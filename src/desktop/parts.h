// Pieces of the GTK window layer; only src/desktop includes this.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "main/commands.h"
#include "main/router.h"
#include "platform/desktop.h"

namespace selvane::gtk {

// The embedded UI is served from this scheme and host.
inline constexpr char kScheme[] = "selvane";
inline constexpr char kStartUri[] = "selvane://app/";
static_assert(std::string_view(kStartUri) == kOwnPagePrefix, "the page starts on the program's own page");

// Serves the embedded assets under kScheme on the context.
void register_app_scheme(WebKitWebContext* context);

// Connects the program's own page's command channel
// (window.webkit.messageHandlers.selvane) to the program's commands. The state
// must outlive the view.
void attach_command_channel(WebKitWebView* view, AppState& app);

// File manager and file dialogs, the dialogs transient for parent.
std::unique_ptr<Desktop> make_desktop(GtkWindow* parent);

// Shows the page's alert, confirm and prompt as the program's own dialogs,
// modal to parent and titled as it is.
void attach_script_dialogs(WebKitWebView* view, GtkWindow* parent);

// A key press: its hardware key code and the display server's time stamp.
struct KeyPress {
    guint16 key;
    guint32 time;
};

// The keys that are down (hardware key codes) and the newest press, as the
// followed windows saw them.
struct KeysDown {
    std::vector<guint16> down;
    std::optional<KeyPress> newest;
};

// Follows the window's key presses and releases into keys, which must outlive it.
void follow_keys(GtkWidget* window, KeysDown& keys);

// Keeps from a question just shown (mapped) every key event of the press that
// asked it: the events stamped before it appeared, the repeats and release of
// the keys down now, and the rest of the newest press's gesture.
void keep_earlier_keys(GtkWidget* question, const KeysDown& keys);

// A4 paper, no margins, for the page's own print layout.
void prepare_print(WebKitPrintOperation* operation);

}  // namespace selvane::gtk
