// A question answers only a hand that saw it. The key press that made the page
// ask is still going on when the question appears: the key is still down and
// repeats, its release is yet to come, and a bounce or a second stroke of the
// same key may be on its way. None of those reaches the question.
//
// The keyboard's own events say which keys belong to that press. The X server
// stamps each of them with its clock, and the question reads that clock once
// it is mapped: a key event stamped earlier happened before anyone could see
// the question. A key that was down when the question appeared is held from
// before: its repeats and its release are kept from the question until it has
// been let go. And a press goes on the gesture of the press before it as the
// page counts gestures: the same key again, within the span of a double press
// of the previous one; so a second stroke of the key that asked is kept too,
// however soon the question came up. Any other press after the question
// appeared (Escape, Tab, the key that asked after a pause), and any click,
// answers it as usual.
#include <algorithm>
#include <optional>
#include <vector>

#include "desktop/parts.h"
#include "desktop/server_clock.h"

namespace selvane::gtk {

namespace {

// The longest pause between two presses of one gesture, as the page's gestures have it
// (frontend/src/lib/gestureSpan.json, given by the build).
constexpr guint32 kGestureSpanMs = SELVANE_GESTURE_SPAN_MS;

struct Guard {
    std::optional<guint32> shown_at;  // the X server's time once the question was mapped
    std::vector<guint16> held;        // keys down from before, by hardware key code
    std::optional<KeyPress> gesture;  // the newest press of the asking gesture
};

bool goes_on(const std::optional<KeyPress>& gesture, const GdkEventKey& event) {
    return gesture && gesture->key == event.hardware_keycode && !earlier(event.time, gesture->time) &&
           event.time - gesture->time <= kGestureSpanMs;
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto& guard = *static_cast<Guard*>(data);
    auto held = std::find(guard.held.begin(), guard.held.end(), event->hardware_keycode);
    bool stamped_before = guard.shown_at && earlier(event->time, *guard.shown_at);
    if (event->type == GDK_KEY_RELEASE) {
        if (held == guard.held.end()) return stamped_before;
        guard.held.erase(held);
        return TRUE;  // the release of a press kept from the question
    }
    if (held == guard.held.end() && !stamped_before && !goes_on(guard.gesture, *event)) return FALSE;
    if (held == guard.held.end()) guard.held.push_back(event->hardware_keycode);
    guard.gesture = KeyPress{event->hardware_keycode, event->time};
    return TRUE;  // kept from the question
}

void forget(gpointer data, GClosure*) { delete static_cast<Guard*>(data); }

}  // namespace

void keep_earlier_keys(GtkWidget* question, const KeysDown& keys) {
    // Without the X server's clock (another display server) the keys held
    // down and the gesture are still kept; only the stamps are not compared.
    auto* guard = new Guard{server_time(gtk_widget_get_window(question)), keys.down, keys.newest};
    g_signal_connect(question, "key-press-event", G_CALLBACK(on_key), guard);
    // The question's handlers go together when it is destroyed; the last takes the guard with it.
    g_signal_connect_data(question, "key-release-event", G_CALLBACK(on_key), guard, forget, GConnectFlags(0));
}

}  // namespace selvane::gtk
