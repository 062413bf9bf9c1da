// Running selvane-bridge as a separate process in tests: an interactive copy
// that answers one request line at a time, and a one-shot run fed from a file
// with an optional fault point armed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace selvane::testing {

// One api_request line of the bridge's protocol.
inline std::string request_line(const std::string& method, const std::string& path, nlohmann::json body = nullptr,
                                nlohmann::json files = nullptr) {
    nlohmann::json r = {{"method", method}, {"path", path}};
    if (!body.is_null()) r["body"] = body;
    if (!files.is_null()) r["files"] = files;
    return nlohmann::json{{"cmd", "api_request"}, {"args", {{"request", r}}}}.dump() + "\n";
}

// A running bridge on a data root; the destructor closes its input and waits.
class BridgeProcess {
public:
    explicit BridgeProcess(const std::filesystem::path& root) {
        signal(SIGPIPE, SIG_IGN);  // a bridge that died is an empty reply, not the end of the test
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;  // no other child inherits them
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execl(SELVANE_BRIDGE, SELVANE_BRIDGE, "--root", root.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~BridgeProcess() { finish(); }
    BridgeProcess(const BridgeProcess&) = delete;
    BridgeProcess& operator=(const BridgeProcess&) = delete;

    // Sends one request and waits for its reply line (the whole envelope).
    nlohmann::json send(const std::string& line) {
        post(line);
        return receive();
    }
    // Sends one request without waiting, so that two copies can be sent
    // theirs at once; receive() then reads the reply.
    void post(const std::string& line) {
        if (!to_) return;
        fputs(line.c_str(), to_);
        fflush(to_);
    }
    // The next reply line, or null when the bridge ended.
    nlohmann::json receive() {
        if (!from_) return nullptr;
        std::string reply;
        for (int ch; (ch = fgetc(from_)) != EOF && ch != '\n';) reply += char(ch);
        return reply.empty() ? nlohmann::json(nullptr) : nlohmann::json::parse(reply);
    }
    // Closes the input and returns the exit status.
    int finish() {
        if (to_) fclose(to_), to_ = nullptr;
        if (from_) fclose(from_), from_ = nullptr;
        int status = -1;
        if (pid_ > 0) waitpid(pid_, &status, 0), pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

// The outcome of one run fed from a file of request lines.
struct BridgeRun {
    int status = -1;                      // wait status
    std::vector<nlohmann::json> replies;  // one per answered line
};

// Runs the bridge on root with the lines as its input; fault_at > 0 arms the
// fault point of that file operation; env holds further variables to set.
inline BridgeRun run_bridge(const std::filesystem::path& root, const std::string& lines, long fault_at = 0,
                            const std::vector<std::pair<std::string, std::string>>& env = {}) {
    BridgeRun run;
    std::filesystem::path in = root.parent_path() / (root.filename().string() + ".in");
    std::filesystem::path out = root.parent_path() / (root.filename().string() + ".out");
    {
        FILE* f = fopen(in.c_str(), "w");
        fputs(lines.c_str(), f);
        fclose(f);
    }
    pid_t pid = fork();
    if (pid == 0) {
        int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(i, 0);
        dup2(o, 1);
        if (fault_at > 0) setenv("SELVANE_FAULT_AT", std::to_string(fault_at).c_str(), 1);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execl(SELVANE_BRIDGE, SELVANE_BRIDGE, "--root", root.c_str(), (char*)nullptr);
        _exit(127);
    }
    waitpid(pid, &run.status, 0);
    FILE* f = fopen(out.c_str(), "r");
    std::string line;
    for (int ch; f && (ch = fgetc(f)) != EOF;) {
        if (ch != '\n') {
            line += char(ch);
            continue;
        }
        run.replies.push_back(nlohmann::json::parse(line));
        line.clear();
    }
    if (f) fclose(f);
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return run;
}

}  // namespace selvane::testing
