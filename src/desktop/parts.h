// Pieces of the GTK window layer; only src/desktop includes this.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "main/router.h"
#include "platform/desktop.h"

namespace selvane::gtk {

// The embedded UI is served from this scheme and host.
inline constexpr char kScheme[] = "selvane";
inline constexpr char kStartUri[] = "selvane://app/";

// Serves the embedded assets under kScheme on the context.
void register_app_scheme(WebKitWebContext* context);

// Connects the page's command channel (window.webkit.messageHandlers.selvane)
// to the program's commands. The state must outlive the manager's use.
void attach_command_channel(WebKitUserContentManager* manager, AppState& app);

// File manager and file dialogs, the dialogs transient for parent.
std::unique_ptr<Desktop> make_desktop(GtkWindow* parent);

// Shows the page's alert, confirm and prompt as the program's own dialogs,
// modal to parent and titled as it is.
void attach_script_dialogs(WebKitWebView* view, GtkWindow* parent);

// A4 paper, no margins, for the page's own print layout.
void prepare_print(WebKitPrintOperation* operation);

}  // namespace selvane::gtk
