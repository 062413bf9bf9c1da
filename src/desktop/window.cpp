// The program's window: a GTK top-level hosting one web view that shows the
// embedded UI.
#include "desktop/window.h"

#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "main/assets.h"
#include "main/commands.h"
#include "desktop/parts.h"

namespace selvane {

namespace {

std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

int start_failed(const WindowConfig& config, const std::string& why) {
    std::cerr << config.program << ": start-up failed: " << one_line(why) << std::endl;
    return 1;
}

// The window icons, scaled from the embedded PNG.
void set_icons(GtkWindow* window, const std::string& key) {
    if (key.empty()) return;
    auto asset = find_asset(key);
    if (!asset || asset->key != key) return;  // the lookup falls back to the page
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool loaded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(asset->bytes.data()),
                                          asset->bytes.size(), nullptr) &&
                  gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* full = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (full) {
        GList* icons = nullptr;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            icons = g_list_append(icons, gdk_pixbuf_scale_simple(full, size, size, GDK_INTERP_HYPER));
        gtk_window_set_icon_list(window, icons);
        gtk_window_set_default_icon_list(icons);
        g_list_free_full(icons, g_object_unref);
    }
    if (!loaded) gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
}

// Only the program's own page is shown, in every frame; the page's own
// downloads are saved; the program has one window (navigation_to).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    Navigation choice = Navigation::refuse;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        choice = navigation_to(uri ? uri : "", webkit_navigation_action_get_navigation_type(action) ==
                                                   WEBKIT_NAVIGATION_TYPE_LINK_CLICKED);
    }
    if (choice == Navigation::show) return FALSE;
    if (choice == Navigation::save) webkit_policy_decision_download(decision);
    else webkit_policy_decision_ignore(decision);
    return TRUE;
}

// The web view's menu offers only the editing of text: nothing that goes
// back, reloads, opens or saves a page, a link or a picture.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    static constexpr WebKitContextMenuAction kEditing[] = {
        WEBKIT_CONTEXT_MENU_ACTION_CUT,
        WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
        WEBKIT_CONTEXT_MENU_ACTION_DELETE,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
        WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
        WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
        WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
        WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
        WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
        WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
        WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
        WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
    };
    std::vector<WebKitContextMenuItem*> keep;
    bool gap = false;  // a separator stands between two kept groups
    for (GList* at = webkit_context_menu_get_items(menu); at; at = at->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
        if (webkit_context_menu_item_is_separator(item)) {
            gap = !keep.empty();
            continue;
        }
        WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
        if (std::find(std::begin(kEditing), std::end(kEditing), action) == std::end(kEditing)) continue;
        if (gap) keep.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref_sink(webkit_context_menu_item_new_separator())));
        gap = false;
        keep.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item)));  // the menu lets go of it below
    }
    webkit_context_menu_remove_all(menu);
    for (WebKitContextMenuItem* item : keep) {
        webkit_context_menu_append(menu, item);
        g_object_unref(item);
    }
    return keep.empty();  // nothing left to offer: no menu
}

gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer) {
    gtk::prepare_print(operation);
    return FALSE;  // the engine runs the print dialog with these settings
}

// A crashed page process leaves a blank window; show the page again, but not
// in a loop when it crashes right away each time.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    static gint64 last_reload = 0;
    gint64 now = g_get_monotonic_time();
    if (reason != WEBKIT_WEB_PROCESS_CRASHED || now - last_reload < 10 * G_USEC_PER_SEC) return;
    last_reload = now;
    webkit_web_view_load_uri(view, gtk::kStartUri);
}

// A request to close the window (its close button, Alt+F4) goes through the
// page: the page may ask first (`selvaneMayClose`, which asks with the page's
// confirm while it sends a series of writes), and the window closes only when
// it answers yes. The page answers in its own time, with no clock that closes
// the window meanwhile; a page that cannot answer (its process gone, the
// script failed) holds nothing. Further requests while the page is asked wait
// for its answer.
constexpr char kMayClose[] = "typeof window.selvaneMayClose !== 'function' || window.selvaneMayClose() !== false";

struct Closing {
    GtkWidget* window;
    bool asking = false;
};

void on_close_answered(GObject* view, GAsyncResult* result, gpointer data) {
    auto& closing = *static_cast<Closing*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    bool close = true;
    if (value) {
        close = !jsc_value_is_boolean(value) || jsc_value_to_boolean(value);
        g_object_unref(value);
    } else {
        g_error_free(error);
    }
    closing.asking = false;
    if (close) gtk_widget_destroy(closing.window);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& closing = *static_cast<Closing*>(data);
    if (closing.asking) return TRUE;
    closing.asking = true;
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(closing.window));
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), kMayClose, -1, nullptr, nullptr, nullptr,
                                        on_close_answered, &closing);
    return TRUE;  // the page's answer closes the window
}

void close_through_page(GtkWidget* window) {
    auto* closing = new Closing{window};
    g_object_set_data_full(G_OBJECT(window), "selvane-closing", closing,
                           [](gpointer data) { delete static_cast<Closing*>(data); });
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), closing);
}

// Termination requests from the session close the window, so the state is
// dropped and the database closed as on a normal close.
gboolean on_quit_signal(gpointer window) {
    gtk_widget_destroy(GTK_WIDGET(window));
    return G_SOURCE_REMOVE;
}

}  // namespace

int run_window(const WindowConfig& config, const SetupHook& setup) {
    g_set_prgname(config.app_id.c_str());
    g_set_application_name(config.title.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return start_failed(config, "cannot open the display");

    // The window and its web view.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window);
    gtk_widget_set_name(window, config.label.c_str());
    gtk_window_set_role(GTK_WINDOW(window), config.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
    gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
    set_icons(GTK_WINDOW(window), config.icon_asset);

    WebKitWebContext* context = webkit_web_context_get_default();
    gtk::register_app_scheme(context);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    gtk_widget_set_size_request(view, config.min_width, config.min_height);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    gtk::attach_script_dialogs(WEBKIT_WEB_VIEW(view), GTK_WINDOW(window));

    // The setup hook: commands are served only once it has succeeded.
    std::unique_ptr<Desktop> desktop = gtk::make_desktop(GTK_WINDOW(window));
    auto app = setup(*desktop);
    if (!app.ok()) {
        gtk_widget_destroy(window);
        g_object_unref(window);
        return start_failed(config, app.text());
    }
    gtk::attach_command_channel(WEBKIT_WEB_VIEW(view), *app.value());

    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    close_through_page(window);
    guint term = g_unix_signal_add(SIGTERM, on_quit_signal, window);
    guint intr = g_unix_signal_add(SIGINT, on_quit_signal, window);
    guint hup = g_unix_signal_add(SIGHUP, on_quit_signal, window);

    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    gtk_widget_grab_focus(view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), gtk::kStartUri);
    gtk_main();

    for (guint source : {term, intr, hup})
        if (GSource* s = g_main_context_find_source_by_id(nullptr, source)) g_source_destroy(s);
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(gtk_main_quit), nullptr);
    gtk_widget_destroy(window);  // a no-op after a close; dialogs go with it
    g_object_unref(window);
    return 0;  // the state, and with it the database connection, goes on return
}

}  // namespace selvane
