// Kept apart: the X headers define names (Status, None, Bool) that the
// program's own headers use.
#include "desktop/server_clock.h"

#include <gdk/gdkx.h>

namespace selvane::gtk {

std::optional<guint32> server_time(GdkWindow* window) {
    if (!window || !GDK_IS_X11_WINDOW(window)) return std::nullopt;
    return gdk_x11_get_server_time(window);
}

}  // namespace selvane::gtk
