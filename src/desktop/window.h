// The program's one window: what it looks like and how it starts. The
// implementation belongs to the desktop layer (GTK here); nothing in this
// header depends on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "main/router.h"
#include "platform/desktop.h"
#include "store/status.h"

namespace selvane {

struct WindowConfig {
    std::string program;  // name used in start-up error lines
    std::string app_id;   // application identifier
    std::string label;    // the window's name
    std::string title;
    int width = 0, height = 0;          // inner size at start, logical pixels
    int min_width = 0, min_height = 0;  // smallest inner size
    bool resizable = true;
    std::string icon_asset;  // embedded PNG the window icons are scaled from
};

// Runs once the window exists and before the page is loaded; receives the
// window's desktop services and returns the application state, or the error
// text that ends start-up.
using SetupHook = std::function<Result<std::unique_ptr<AppState>>(Desktop& desktop)>;

// Creates the window, runs the setup hook, loads the embedded page and runs
// the event loop until the window is closed. Returns the process exit status:
// 0 after a normal close; on a failed start-up one line has been written to
// standard error and the status is non-zero.
int run_window(const WindowConfig& config, const SetupHook& setup);

}  // namespace selvane
