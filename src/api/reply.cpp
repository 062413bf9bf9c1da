// The binary reply and the wire form of JSON.
#include "api/reply.h"

namespace selvane {

Reply bin(std::string bytes, std::string content_type) {
    Reply r(nullptr);
    r.bytes = std::move(bytes);
    r.content_type = std::move(content_type);
    return r;
}

std::string to_wire(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace selvane
