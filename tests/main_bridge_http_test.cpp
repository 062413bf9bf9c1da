// The loopback HTTP server of selvane-bridge, run as its own process: only the
// page it serves may drive it, the UI files go out as stored, and slow
// clients neither hold it nor stay.
#include <arpa/inet.h>
#include <brotli/decode.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "main/assets.h"
#include "support/app_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A port that was free a moment ago.
int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        return 0;
    }
    close(fd);
    return ntohs(addr.sin_port);
}

// The stream decoded in one call into `size` bytes; "" when it does not fit or is broken.
std::string brotli_decode(std::string_view stream, size_t size) {
    std::string out(size, '\0');
    size_t decoded = size;
    if (BrotliDecoderDecompress(stream.size(), reinterpret_cast<const uint8_t*>(stream.data()), &decoded,
                                reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS)
        return "";
    out.resize(decoded);
    return out;
}

// selvane-bridge --http on a fresh data root and a free loopback port.
class BridgeHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = make_temp_dir("bridge-http");
        for (int attempt = 0; attempt < 5 && !pid_; ++attempt) start();
        ASSERT_NE(pid_, 0) << slurp(root_ / "bridge.log");
        own_ = "127.0.0.1:" + std::to_string(port_);
    }
    void TearDown() override {
        if (pid_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        fs::remove_all(root_);
    }

    // Starts the bridge and waits until it listens; leaves pid_ 0 when it
    // ended instead (the port was taken in the meantime).
    void start() {
        port_ = free_port();
        std::string address = "127.0.0.1:" + std::to_string(port_);
        fs::path log = root_ / "bridge.log";
        pid_t pid = fork();
        if (pid == 0) {
            FILE* out = std::freopen(log.c_str(), "w", stdout);
            (void)out;
            dup2(STDOUT_FILENO, STDERR_FILENO);
            execl(SELVANE_BRIDGE, SELVANE_BRIDGE, "--root", (root_ / "data").c_str(), "--http", address.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        for (;;) {
            if (slurp(log).find("listening on") != std::string::npos) {
                pid_ = pid;
                return;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    httplib::Client client() {
        httplib::Client c("127.0.0.1", port_);
        c.set_decompress(false);  // the bytes as sent
        c.set_read_timeout(120, 0);
        return c;
    }

    // POST /__invoke of one api_request with the given headers.
    httplib::Result invoke(const json& request, httplib::Headers headers,
                           const std::string& content_type = "application/json") {
        std::string body = json{{"cmd", "api_request"}, {"args", {{"request", request}}}}.dump();
        return client().Post("/__invoke", headers, body, content_type);
    }

    // The members as the program itself reports them.
    json members() {
        auto res = invoke({{"method", "GET"}, {"path", "/api/members"}}, {});
        if (!res || res->status != 200) return "(no reply)";
        return json::parse(res->body)["value"]["data"];
    }

    // GET / is answered 200 in under a second.
    void expect_page_within_a_second() {
        using namespace std::chrono;
        auto c = client();
        c.set_connection_timeout(2, 0);
        c.set_read_timeout(2, 0);
        auto started = steady_clock::now();
        auto page = c.Get("/");
        auto took = duration_cast<milliseconds>(steady_clock::now() - started);
        ASSERT_TRUE(page) << "no answer after " << took.count() << " ms";
        EXPECT_EQ(page->status, 200);
        EXPECT_LT(took, seconds(1));
    }

    // A raw connection to the bridge; -1 when it cannot connect.
    int connect_raw() {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(port_));
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    fs::path root_;
    int port_ = 0;
    pid_t pid_ = 0;
    std::string own_;
};

const json kNewMember = {{"method", "POST"}, {"path", "/api/members"}, {"body", {{"name", "홍길동"}}}};

TEST_F(BridgeHttpTest, RefusesEveryRequestNotFromItsOwnPage) {
    struct Case {
        const char* what;
        httplib::Headers headers;
        std::string content_type;
        int status;
    };
    const Case cases[] = {
        {"foreign Host (DNS rebinding)",
         {{"Host", "attacker.example:" + std::to_string(port_)}},
         "application/json",
         403},
        {"own address on another port", {{"Host", "127.0.0.1:1"}}, "application/json", 403},
        {"foreign Origin", {{"Origin", "http://attacker.example"}}, "application/json", 403},
        {"own host, other scheme", {{"Origin", "https://" + own_}}, "application/json", 403},
        {"opaque Origin", {{"Origin", "null"}}, "application/json", 403},
        {"plain-text POST", {{"Origin", "http://" + own_}}, "text/plain", 415},
        {"form POST", {}, "application/x-www-form-urlencoded", 415},
        {"JSON look-alike", {}, "application/jsonx", 415},
    };
    for (const Case& c : cases) {
        auto res = invoke(kNewMember, c.headers, c.content_type);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
    }
    auto reset =
        invoke({{"method", "POST"}, {"path", "/api/backup/reset-clean"}}, {{"Origin", "http://attacker.example"}});
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->status, 403);
    EXPECT_EQ(members(), json::array());

    auto page = client().Get("/", {{"Host", "attacker.example:" + std::to_string(port_)}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 403) << "a rebound name reads nothing";
}

TEST_F(BridgeHttpTest, ServesItsOwnPage) {
    const httplib::Headers own[] = {
        {},                                              // same-origin fetch without Origin
        {{"Origin", "http://" + own_}},                  // with its own Origin
        {{"Origin", "HTTP://" + own_}, {"Host", own_}},  // names compare without case
    };
    for (const auto& headers : own) {
        auto res = invoke(kNewMember, headers, "application/json; charset=utf-8");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(json::parse(res->body)["ok"], true) << res->body;
    }
    EXPECT_EQ(members().size(), 3u);
}

TEST_F(BridgeHttpTest, SendsTheStoredBrotliStreamOrTheBytesDecompressedOnce) {
    auto page = client().Get("/", {{"Accept-Encoding", "identity"}});
    ASSERT_TRUE(page);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page->body, m, std::regex("/assets/[^\"]+\\.js"))) << page->body;
    const std::string script = m.str();
    auto stored = find_stored_asset(script);
    ASSERT_TRUE(stored);

    for (const char* accepts : {"br", "gzip, deflate, br, zstd", "br;q=1.0, gzip;q=0.8"}) {
        auto res = client().Get(script, {{"Accept-Encoding", accepts}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Encoding"), "br") << accepts;
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/javascript");
        EXPECT_TRUE(res->body == stored->brotli) << accepts << ": not the stored stream";
    }
    std::string plain;
    for (const char* accepts : {"identity", "gzip, deflate", "br;q=0, gzip"}) {
        auto res = client().Get(script, {{"Accept-Encoding", accepts}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_FALSE(res->has_header("Content-Encoding")) << accepts;
        plain = res->body;
        EXPECT_TRUE(plain == brotli_decode(stored->brotli, plain.size()))
            << accepts << ": " << plain.size() << " bytes, not the decoded stream";
    }
    EXPECT_GT(plain.size(), stored->brotli.size());
}

// A browser accepts br and gzip for every fetch; a command's reply still comes
// as plain JSON, whatever the client accepts.
TEST_F(BridgeHttpTest, SendsCommandRepliesAsTheyAre) {
    for (int n = 0; n < 40; ++n) ASSERT_EQ(json::parse(invoke(kNewMember, {})->body)["ok"], true);
    for (const char* accepts : {"gzip, deflate, br, zstd", "br", "gzip", "*", "identity"}) {
        auto res = invoke({{"method", "GET"}, {"path", "/api/members"}}, {{"Accept-Encoding", accepts}});
        ASSERT_TRUE(res) << accepts;
        EXPECT_EQ(res->status, 200) << accepts;
        EXPECT_FALSE(res->has_header("Content-Encoding"))
            << accepts << ": " << res->get_header_value("Content-Encoding");
        EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(res->body.size())) << accepts;
        json reply = json::parse(res->body, nullptr, false);
        ASSERT_FALSE(reply.is_discarded()) << accepts << ": not JSON";
        EXPECT_EQ(reply["value"]["data"].size(), 40u) << accepts;
    }
}

// Sends text on fd, quietly doing nothing once the other side has closed it.
void send_text(int fd, const std::string& text) { (void)send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// Everything fd receives until the other side closes it, or "(open)" when it
// is still open at `until`.
std::string read_to_close(int fd, std::chrono::steady_clock::time_point until) {
    std::string got;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return "(open)";
        char buf[512];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return got;
        got.append(buf, size_t(n));
    }
}

// Connections that each send a request line and then one header line at a
// time, quicker than any per-read timeout and never the empty line that ends
// the headers; closed when the test ends.
class SlowClients {
public:
    explicit SlowClients(std::vector<int> fds) : fds_(std::move(fds)), trickle_([this] { run(); }) {}
    ~SlowClients() {
        stop_ = true;
        trickle_.join();
        for (int fd : fds_) close(fd);
    }
    const std::vector<int>& fds() const { return fds_; }

private:
    void run() {
        for (int line = 0; !stop_; ++line) {
            for (int fd : fds_) send_text(fd, "X-Slow-" + std::to_string(line) + ": 1\r\n");
            for (int k = 0; k < 10 && !stop_; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::thread trickle_;
};

TEST_F(BridgeHttpTest, SlowClientsNeitherHoldTheServerNorStay) {
    using namespace std::chrono;
    // More of them than the threads of a pool the size of the machine.
    std::vector<int> fds;
    for (size_t k = 0; k < std::clamp<size_t>(std::thread::hardware_concurrency(), 16, 48); ++k) {
        int fd = connect_raw();
        ASSERT_GE(fd, 0);
        send_text(fd, "GET / HTTP/1.1\r\nHost: " + own_ + "\r\n");
        fds.push_back(fd);
    }
    const auto first_byte = steady_clock::now();
    SlowClients slow(std::move(fds));
    std::this_thread::sleep_for(milliseconds(300));  // every slow request is being read

    // The page loads while they are open, and so does a request that comes
    // in pieces well within the deadline.
    expect_page_within_a_second();

    int patient = connect_raw();
    ASSERT_GE(patient, 0);
    send_text(patient, "GET / HTTP/1.1\r\n");
    std::this_thread::sleep_for(milliseconds(400));
    send_text(patient, "Host: " + own_ + "\r\nAccept-Encoding: identity\r\n");
    std::this_thread::sleep_for(milliseconds(400));
    send_text(patient, "Connection: close\r\n\r\n");
    std::string reply = read_to_close(patient, steady_clock::now() + seconds(2));
    close(patient);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply.substr(0, 200);
    EXPECT_NE(reply.find("<html"), std::string::npos);

    // Every slow request is cut once its deadline passes, a few seconds after
    // its first byte, with 408 and the connection closed.
    for (int fd : slow.fds()) {
        std::string got = read_to_close(fd, first_byte + seconds(5));
        EXPECT_EQ(got.rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u) << got.substr(0, 200);
    }
}

// One whole reply read from fd (headers and a body of Content-Length bytes),
// or what came before `until` passed or the other side closed.
std::string read_reply(int fd, std::chrono::steady_clock::time_point until) {
    std::string got;
    for (;;) {
        size_t head = got.find("\r\n\r\n");
        if (head != std::string::npos) {
            std::smatch m;
            std::string headers = got.substr(0, head);
            size_t length = std::regex_search(headers, m, std::regex("Content-Length: (\\d+)", std::regex::icase))
                                ? std::stoul(m[1].str())
                                : 0;
            if (got.size() >= head + 4 + length) return got;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return got;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return got;
        got.append(buf, size_t(n));
    }
}

TEST_F(BridgeHttpTest, SilentConnectionsDelayNoPageAndKeptAliveOnesStayUsable) {
    using namespace std::chrono;
    // Far more connections that send nothing than requests are served at once.
    std::vector<int> silent;
    for (int k = 0; k < 200; ++k) {
        int fd = connect_raw();
        ASSERT_GE(fd, 0);
        silent.push_back(fd);
    }
    std::this_thread::sleep_for(milliseconds(300));  // every one of them is waiting

    expect_page_within_a_second();

    // A browser's kept-alive connection that idles between two requests is
    // answered both times on the same connection.
    int kept = connect_raw();
    ASSERT_GE(kept, 0);
    const std::string get = "GET / HTTP/1.1\r\nHost: " + own_ + "\r\nAccept-Encoding: identity\r\n\r\n";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("request " + std::to_string(round + 1));
        if (round) std::this_thread::sleep_for(milliseconds(1500));
        send_text(kept, get);
        std::string reply = read_reply(kept, steady_clock::now() + seconds(2));
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply.substr(0, 200);
        EXPECT_NE(reply.find("<html"), std::string::npos);
    }
    close(kept);
    for (int fd : silent) close(fd);
}

}  // namespace
}  // namespace selvane::testing
