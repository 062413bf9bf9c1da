// One request of the request channel, as the page sends it.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace selvane {

using json = nlohmann::json;

// A file attached to a request: its name and padded standard base64 content.
struct UploadFile {
    std::string filename;
    std::string content_base64;
};

// Method, path, query parameters, body and attached files of one request.
struct ApiRequest {
    std::string method;
    std::string path;
    json params;  // null when absent
    json body;    // null when absent
    std::vector<UploadFile> files;
};

}  // namespace selvane
