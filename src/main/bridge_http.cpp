// Loopback HTTP transport of the bridge (browser tests only).
//
// Only the UI served by this very server may drive it: a request must name the
// listening address as its Host (so a rebound DNS name gets nothing), an Origin,
// when sent, must be the server's own, and commands come only as JSON posts
// (which a foreign page cannot send without a preflight). The UI files go out
// as their stored Brotli streams to clients that accept them, and as bytes
// decompressed once otherwise; nothing is compressed per request.
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <iostream>

#include "main/assets.h"
#include "main/bridge.h"

namespace selvane {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The media type of a Content-Type value, without parameters, in lower case.
std::string media_type(std::string_view content_type) {
    return lower(trim(content_type.substr(0, content_type.find(';'))));
}

// True when an Accept-Encoding value accepts br (by name or by "*"), not with q=0.
bool accepts_brotli(std::string_view accept_encoding) {
    bool by_name = false, by_name_ok = false, by_star_ok = false;
    while (!accept_encoding.empty()) {
        size_t comma = accept_encoding.find(',');
        std::string_view item = accept_encoding.substr(0, comma);
        accept_encoding.remove_prefix(comma == std::string_view::npos ? accept_encoding.size() : comma + 1);
        size_t semi = item.find(';');
        std::string coding = lower(trim(item.substr(0, semi)));
        bool refused = false;
        if (semi != std::string_view::npos) {
            std::string param = lower(trim(item.substr(semi + 1)));
            param.erase(std::remove(param.begin(), param.end(), ' '), param.end());
            refused = param.rfind("q=", 0) == 0 &&
                      std::all_of(param.begin() + 2, param.end(), [](char c) { return c == '0' || c == '.'; });
        }
        if (coding == "br") {
            by_name = true;
            by_name_ok = !refused;
        } else if (coding == "*") {
            by_star_ok = !refused;
        }
    }
    return by_name ? by_name_ok : by_star_ok;
}

// Sends bytes that live as long as the process without copying them and
// without letting the library compress them again.
void send_static(httplib::Response& res, std::string_view bytes, const std::string& content_type) {
    res.set_content_provider(bytes.size(), content_type,
                             [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(bytes.data() + offset, length);
                             });
}

}  // namespace

int serve_http(AppState& app, const std::string& host_port) {
    size_t colon = host_port.rfind(':');
    if (colon == std::string::npos) {
        std::cerr << "selvane-bridge: --http needs HOST:PORT\n";
        return 2;
    }
    std::string host = host_port.substr(0, colon);
    std::string port_text = host_port.substr(colon + 1);
    int port = std::atoi(port_text.c_str());
    if (host != "127.0.0.1" && host != "localhost" && host != "::1") {
        std::cerr << "selvane-bridge: --http serves loopback addresses only\n";
        return 2;
    }
    // The address as a browser names it in Host and Origin.
    std::string authority = lower(host.find(':') != std::string::npos ? "[" + host + "]:" + port_text : host_port);
    std::string own_origin = "http://" + authority;

    httplib::Server server;
    server.set_pre_routing_handler([authority, own_origin](const httplib::Request& req, httplib::Response& res) {
        bool own_host = lower(req.get_header_value("Host")) == authority;
        bool own_origin_or_none = !req.has_header("Origin") || lower(req.get_header_value("Origin")) == own_origin;
        if (own_host && own_origin_or_none) return httplib::Server::HandlerResponse::Unhandled;
        res.status = 403;
        res.set_content("Forbidden: only the page served here may use this server\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.Post("/__invoke", [&app](const httplib::Request& req, httplib::Response& res) {
        if (media_type(req.get_header_value("Content-Type")) != "application/json") {
            res.status = 415;
            res.set_content("Unsupported Media Type: commands are sent as application/json\n", "text/plain");
            return;
        }
        res.set_content(run_json_line(app, req.body), "application/json");
    });
    server.Post(".*", [](const httplib::Request&, httplib::Response& res) {
        res.status = 403;
        res.set_content("Forbidden: commands are posted to /__invoke\n", "text/plain");
    });
    server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
        auto asset = find_stored_asset(req.path);
        if (!asset) {
            res.status = 404;
            return;
        }
        res.set_header("Vary", "Accept-Encoding");
        if (accepts_brotli(req.get_header_value("Accept-Encoding"))) {
            res.set_header("Content-Encoding", "br");
            send_static(res, asset->brotli, asset->content_type);
            return;
        }
        auto bytes = plain_bytes(*asset);
        if (!bytes.ok()) {
            res.status = 500;
            res.set_content(bytes.text() + "\n", "text/plain");
            return;
        }
        send_static(res, bytes.value(), asset->content_type);
    });
    if (!server.bind_to_port(host, port)) {
        std::cerr << "selvane-bridge: cannot listen on " << host_port << "\n";
        return 1;
    }
    std::cout << "listening on http://" << host_port << "/\n" << std::flush;
    return server.listen_after_bind() ? 0 : 1;
}

}  // namespace selvane
