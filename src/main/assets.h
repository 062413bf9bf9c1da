// The UI files built into the executable, stored Brotli-compressed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace selvane {

struct Asset {
    std::string key;          // e.g. "/index.html"
    std::string bytes;        // decompressed
    std::string content_type;
};

// Looks a request path up with the page's fallbacks: the path, path + ".html",
// path + "/index.html", then "/index.html".
std::optional<Asset> find_asset(std::string_view request_path);

std::string media_type_for(std::string_view key);

}  // namespace selvane
