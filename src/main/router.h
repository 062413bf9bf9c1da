// The api_request command: the route table and dispatch, and the reply's wire form.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/reply.h"
#include "api/request.h"
#include "api/route.h"
#include "api/state.h"

namespace selvane {

// The api_request command: normalise, lock, match, run.
Result<Reply> api_request(AppState& app, const ApiRequest& req);
// The reply envelope: data, then binary_base64 and content_type for binary replies.
std::string reply_envelope(const Reply& reply);
// The same reply as a JSON value, for inspection only: its keys are sorted,
// so it is not the wire form (use reply_envelope for that).
json reply_json(const Reply& reply);
// The keys of the route table, "METHOD /path" with "{id}" where the id goes.
std::vector<std::string> route_keys();
// The table entry a request with this method and path reaches: its key.
struct RouteFacts {
    std::string key;
};
std::optional<RouteFacts> route_facts(const std::string& method, const std::string& path);

}  // namespace selvane
