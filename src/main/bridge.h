// The bridge's transports: JSON lines and loopback HTTP.
#pragma once

#include <string>

#include "main/router.h"
#include "platform/desktop.h"

namespace selvane {

// {"cmd": ..., "args": {...}} in; {"ok":true,"value":...} or {"ok":false,"error":"..."} out.
std::string run_json_line(AppState& app, const std::string& line);

// Serves the embedded UI and POST /__invoke on a loopback address until killed.
int serve_http(AppState& app, const std::string& host_port);

// No windows: folders are not shown and file pickers answer "cancelled".
class HeadlessDesktop : public Desktop {
public:
    Status open_folder(const std::filesystem::path& dir) override;
    void pick_file(const FilePick& pick, std::function<void(std::optional<std::string>)> done) override;
};

}  // namespace selvane
