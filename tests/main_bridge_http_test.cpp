// The loopback HTTP server of selvane-bridge, run as its own process: only the
// page it serves may drive it, and the UI files go out as stored.
#include <arpa/inet.h>
#include <brotli/decode.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

}  // namespace
}  // namespace selvane::testing
