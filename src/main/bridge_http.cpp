// Loopback HTTP transport of the bridge (browser tests only).
#include <httplib.h>

#include <iostream>

#include "main/assets.h"
#include "main/bridge.h"

namespace selvane {

int serve_http(AppState& app, const std::string& host_port) {
    size_t colon = host_port.rfind(':');
    if (colon == std::string::npos) {
        std::cerr << "selvane-bridge: --http needs HOST:PORT\n";
        return 2;
    }
    std::string host = host_port.substr(0, colon);
    int port = std::atoi(host_port.c_str() + colon + 1);
    if (host != "127.0.0.1" && host != "localhost" && host != "::1") {
        std::cerr << "selvane-bridge: --http serves loopback addresses only\n";
        return 2;
    }
    httplib::Server server;
    server.Post("/__invoke", [&app](const httplib::Request& req, httplib::Response& res) {
        res.set_content(run_json_line(app, req.body), "application/json");
    });
    server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
        auto asset = find_asset(req.path);
        if (!asset) {
            res.status = 404;
            return;
        }
        res.set_content(std::move(asset->bytes), asset->content_type);
    });
    if (!server.bind_to_port(host, port)) {
        std::cerr << "selvane-bridge: cannot listen on " << host_port << "\n";
        return 1;
    }
    std::cout << "listening on http://" << host_port << "/\n" << std::flush;
    return server.listen_after_bind() ? 0 : 1;
}

}  // namespace selvane
