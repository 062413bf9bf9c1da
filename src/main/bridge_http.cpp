// Loopback HTTP transport of the bridge (browser tests only).
//
// Only the UI served by this very server may drive it: a request must name the
// listening address as its Host (so a rebound DNS name gets nothing), an Origin,
// when sent, must be the server's own, and commands come only as JSON posts
// (which a foreign page cannot send without a preflight). The UI files go out
// as their stored Brotli streams to clients that accept them, and as bytes
// decompressed once otherwise; nothing is compressed per request: command
// replies go out as they are, since on loopback compressing a year's journal
// takes far longer than sending it.
//
// A slow client holds only its own connection: each connection has its own
// thread (up to a cap), and a request must arrive whole, from its first byte
// to the end of its body, within a deadline, however it trickles in; a late
// one is answered 408 and its connection closed. A connection that waits for
// its first request, or idles between two, holds none of the places of the
// requests being served, so connections that send nothing delay no one.
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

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

// Sends bytes as they are: the library compresses a reply's body, never one
// that a provider of known length writes. `owner`, when given, keeps the
// bytes alive until the reply is sent; without it they live as long as the
// process.
void send_as_is(httplib::Response& res, std::string_view bytes, const std::string& content_type,
                std::shared_ptr<const std::string> owner = nullptr) {
    res.set_content_provider(bytes.size(), content_type,
                             [bytes, owner](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(bytes.data() + offset, length);
                             });
}

using Clock = std::chrono::steady_clock;

// A reply goes out in two writes (its headers, then its body). With the
// kernel's default of holding back a small write until the previous one is
// acknowledged, and the client acknowledging late, each reply would wait tens
// of milliseconds for nothing; every write is sent at once instead.
void send_writes_at_once(int fd) {
    int on = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// How long a request's line, headers and body may take together.
constexpr auto kRequestDeadline = std::chrono::seconds(3);
// How long one write of a reply may wait for the client to take bytes.
constexpr auto kWriteTimeout = std::chrono::seconds(5);
// Connections open at once, each on its own thread; further ones wait in the
// listen queue.
constexpr size_t kMaxConnections = 1024;
// Requests read and answered at once; the others wait for a place once their
// first byte has come.
constexpr size_t kMaxRequests = 64;

// Waits until fd is ready for events or the moment passes; true when ready.
bool wait_for(int fd, short events, Clock::time_point until) {
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) left = 0;
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, int(std::min<long long>(left, 60'000)));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
        if (n == 0 && Clock::now() >= until) return false;
    }
}

// One connection's socket, read through a buffer. Each request gets its
// deadline when it is taken up, once its first byte has arrived; a read past
// it fails, and the client is sent 408 in place of whatever the library would
// answer next.
class DeadlineStream : public httplib::Stream {
public:
    explicit DeadlineStream(int fd) : fd_(fd) {}

    // Waits up to `idle` for the next request's first byte (or the end of the
    // connection).
    bool await_request(std::chrono::seconds idle) {
        if (expired_) return false;
        return begin_ < end_ || wait_for(fd_, POLLIN, Clock::now() + idle);
    }
    // Starts the deadline of the request that is taken up now.
    void begin_request() { deadline_ = Clock::now() + kRequestDeadline; }
    bool expired() const { return expired_; }

    bool is_readable() const override {
        return !expired_ && (begin_ < end_ || (Clock::now() < deadline_ && wait_for(fd_, POLLIN, deadline_)));
    }
    bool is_writable() const override { return wait_for(fd_, POLLOUT, Clock::now() + kWriteTimeout); }

    ssize_t read(char* ptr, size_t size) override {
        if (begin_ == end_) {
            if (!is_readable()) {
                expire();
                return -1;
            }
            ssize_t n;
            do n = ::recv(fd_, buffer_, sizeof buffer_, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            begin_ = 0;
            end_ = size_t(n);
        }
        size_t n = std::min(size, end_ - begin_);
        std::copy(buffer_ + begin_, buffer_ + begin_ + n, ptr);
        begin_ += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (expired_) return ssize_t(size);  // the 408 went out instead
        return send(ptr, size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    void expire() {
        if (expired_) return;
        static const char kTimeout[] = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        (void)send(kTimeout, sizeof kTimeout - 1);
        expired_ = true;
    }

    ssize_t send(const char* ptr, size_t size) {
        if (!is_writable()) return -1;
        ssize_t n;
        do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    using NameOf = int (*)(int, sockaddr*, socklen_t*);
    void address(NameOf name_of, std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        char host[NI_MAXHOST] = "";
        char serv[NI_MAXSERV] = "";
        if (name_of(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
            ::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                          NI_NUMERICHOST | NI_NUMERICSERV) != 0)
            return;
        ip = host;
        port = std::atoi(serv);
    }

    int fd_;
    char buffer_[4096];
    size_t begin_ = 0, end_ = 0;
    Clock::time_point deadline_ = Clock::now() + kRequestDeadline;
    bool expired_ = false;
};

// The library's routing and replies on connections of our own: one thread a
// connection, each request read through a DeadlineStream.
class LoopbackServer : public httplib::Server {
public:
    // Accepts connections on the bound socket until accepting fails.
    bool serve() {
        // The library listens with a queue of five: a burst of connections
        // (a browser opens six at once) would wait a second for a retried
        // handshake.
        if (::listen(svr_sock_, SOMAXCONN) != 0) return false;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return open_ < kMaxConnections; });
            }
            int fd = ::accept4(svr_sock_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    continue;
                }
                break;
            }
            std::lock_guard lock(mutex_);
            try {
                std::thread([this, fd] { serve_connection(fd); }).detach();
                ++open_;
            } catch (const std::system_error&) {
                ::close(fd);
            }
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_ == 0; });
        return false;
    }

private:
    // One of the places of the requests being served, held while it lives.
    class Place {
    public:
        explicit Place(LoopbackServer& server) : server_(server) {
            std::unique_lock lock(server_.mutex_);
            server_.changed_.wait(lock, [this] { return server_.serving_ < kMaxRequests; });
            ++server_.serving_;
        }
        ~Place() {
            std::lock_guard lock(server_.mutex_);
            --server_.serving_;
            server_.changed_.notify_all();
        }
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;

    private:
        LoopbackServer& server_;
    };

    void serve_connection(int fd) {
        send_writes_at_once(fd);
        {
            DeadlineStream stream(fd);
            for (size_t left = keep_alive_max_count_; left > 0; --left) {
                if (!stream.await_request(std::chrono::seconds(keep_alive_timeout_sec_))) break;
                Place place(*this);
                stream.begin_request();
                bool closed = false;
                if (!process_request(stream, left == 1, closed, nullptr) || closed || stream.expired()) break;
            }
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        std::lock_guard lock(mutex_);
        --open_;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    size_t open_ = 0;     // connections with a thread
    size_t serving_ = 0;  // requests being read or answered
};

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

    LoopbackServer server;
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
        auto reply = std::make_shared<const std::string>(run_json_line(app, req.body));
        send_as_is(res, *reply, "application/json", reply);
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
            send_as_is(res, asset->brotli, asset->content_type);
            return;
        }
        auto bytes = plain_bytes(*asset);
        if (!bytes.ok()) {
            res.status = 500;
            res.set_content(bytes.text() + "\n", "text/plain");
            return;
        }
        send_as_is(res, bytes.value(), asset->content_type);
    });
    if (!server.bind_to_port(host, port)) {
        std::cerr << "selvane-bridge: cannot listen on " << host_port << "\n";
        return 1;
    }
    std::cout << "listening on http://" << host_port << "/\n" << std::flush;
    return server.serve() ? 0 : 1;
}

}  // namespace selvane
