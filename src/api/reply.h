// What a handler answers: a JSON reply or a binary one, and the wire form of JSON.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace selvane {

using json = nlohmann::json;

// A JSON reply, or a binary one (data null, bytes sent as base64).
struct Reply {
    Reply(json d = nullptr) : data(std::move(d)) {}
    json data;
    std::optional<std::string> bytes;
    std::string content_type;
};
// A binary reply of the given bytes and content type.
Reply bin(std::string bytes, std::string content_type);

// Serialise JSON for the wire; invalid UTF-8 from stored text is replaced.
std::string to_wire(const json& j);

}  // namespace selvane
