// The UI files built into the executable, stored Brotli-compressed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/status.h"

namespace selvane {

struct Asset {
    std::string key;    // e.g. "/index.html"
    std::string bytes;  // decompressed
    std::string content_type;
};

// One embedded file as it is stored: a Brotli stream inside the executable.
struct StoredAsset {
    std::string key;          // e.g. "/index.html"
    std::string_view brotli;  // the stored stream, valid for the life of the process
    std::string content_type;
};

// Looks a request path up with the page's fallbacks: the path, path + ".html",
// path + "/index.html", then "/index.html".
std::optional<StoredAsset> find_stored_asset(std::string_view request_path);

// The decompressed bytes of a stored asset; each asset is decompressed once and
// kept for the life of the process. Safe to call from several threads.
Result<std::string_view> plain_bytes(const StoredAsset& asset);

// find_stored_asset with a copy of the decompressed bytes.
std::optional<Asset> find_asset(std::string_view request_path);

std::string media_type_for(std::string_view key);

}  // namespace selvane
