// The display server's clock: the one its input events are stamped by.
#pragma once

#include <gtk/gtk.h>

#include <optional>

namespace selvane::gtk {

// The X server's time now, read by a round trip through the (realized)
// window, so every request made before is done; none on a display server
// without such a clock.
std::optional<guint32> server_time(GdkWindow* window);

// Whether the time stamp came before than, on a clock of milliseconds that
// wraps around every 49.7 days.
inline bool earlier(guint32 stamp, guint32 than) { return static_cast<gint32>(stamp - than) < 0; }

}  // namespace selvane::gtk
