// The keyboard as the program's windows see it: the keys down, and the newest
// press. A key held down repeats as presses without a release, so a press of
// a key already down is one of its repeats.
#include <algorithm>

#include "desktop/parts.h"

namespace selvane::gtk {

namespace {

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto& keys = *static_cast<KeysDown*>(data);
    auto at = std::find(keys.down.begin(), keys.down.end(), event->hardware_keycode);
    if (event->type == GDK_KEY_PRESS) {
        if (at == keys.down.end()) keys.down.push_back(event->hardware_keycode);
        keys.newest = KeyPress{event->hardware_keycode, event->time};
    }
    if (event->type == GDK_KEY_RELEASE && at != keys.down.end()) keys.down.erase(at);
    return FALSE;  // seen, not taken
}

// A window that loses the keyboard hears no more releases: its keys are let go
// elsewhere.
gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer data) {
    static_cast<KeysDown*>(data)->down.clear();
    return FALSE;
}

}  // namespace

void follow_keys(GtkWidget* window, KeysDown& keys) {
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), &keys);
    g_signal_connect(window, "key-release-event", G_CALLBACK(on_key), &keys);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), &keys);
}

}  // namespace selvane::gtk
