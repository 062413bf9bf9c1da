/*
 * Builds the one-pixel sample pictures once, makes fresh temporary data roots, and drives a
 * program state through its real command dispatcher. AppFixture's SetUp makes a root for each test
 * and opens the state on it; reopen releases the old state before building a new one on the same
 * root, and TearDown releases the state before deleting the root. call, ok, err and envelope all
 * build the same api_request object and send it through run_command, with a callback that collects
 * the one answer. choose briefly installs a desktop whose file dialog answers with a fixed path.
 */
#include "app_support.h"

#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <utility>

#include "platform/desktop.h"
#include "store/base64.h"

namespace selvane::testing {

const std::vector<SamplePicture>& sample_pictures() {
    // Decoded once on first use; every later call returns the same vector.
    static const std::vector<SamplePicture> pictures = [] {
        struct Encoded {
            const char *kind, *content_type, *base64;
        };
        const Encoded encoded[] = {
            {"png", "image/png",
             "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="},
            {"jpeg", "image/jpeg",
             "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDRENDg8QEBEQ"
             "CgwSExIQEw8QEBD/2wBDAQMDAwQDBAgEBAgQCwkLEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQ"
             "EBD/wAARCAABAAEDAREAAhEBAxEB/8QAFAABAAAAAAAAAAAAAAAAAAAACP/EABQQAQAAAAAAAAAAAAAAAAAAAAD/xAAVAQEBAAAAAAAA"
             "AAAAAAAAAAAHCf/EABQRAQAAAAAAAAAAAAAAAAAAAAD/2gAMAwEAAhEDEQA/ADoDFU3/2Q=="},
            {"gif", "image/gif", "R0lGODlhAQABAPAAAP8AAAAAACH5BAAAAAAALAAAAAABAAEAAAICRAEAOw=="},
            {"webp", "image/webp",
             "UklGRjwAAABXRUJQVlA4IDAAAADQAQCdASoBAAEAAgA0JaACdLoB+AADsAD+8MQL/yC5YXXI1/8gP+QH/ID/+PIAAAA="},
            {"bmp", "image/bmp", "Qk06AAAAAAAAADYAAAAoAAAAAQAAAAEAAAABABgAAAAAAAQAAAAAAAAAAAAAAAAAAAAAAAAAAAD/AA=="},
        };
        std::vector<SamplePicture> out;
        for (const Encoded& e : encoded) out.push_back({e.kind, e.content_type, base64_decode(e.base64).value()});
        return out;
    }();
    return pictures;
}

const SamplePicture& sample_picture(std::string_view kind) {
    for (const SamplePicture& p : sample_pictures())
        if (kind == p.kind) return p;
    // An unknown kind throws, because there is no picture to return a reference to.
    throw std::invalid_argument("no sample picture of that kind");
}

std::filesystem::path make_temp_dir(const std::string& tag) {
    static std::atomic<int> counter{0};
    // The process id and a per-process atomic counter make each name distinct, both for fixtures
    // within one process and across parallel test processes.
    auto dir = std::filesystem::temp_directory_path() /
               ("selvane-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Clears any leftover directory of that name from an earlier process that had the same pid.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void AppFixture::SetUp() {
    // The test's name tags the root, so a directory left behind can be traced to its test.
    root_ = make_temp_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    reopen();
}

void AppFixture::TearDown() {
    app_.reset();
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void AppFixture::reopen() {
    // The old state is released before the new one is set up, so two states are never open on the
    // root at once.
    app_.reset();
    auto app = setup_app(root_);
    // ASSERT returns from reopen on failure, leaving app_ null.
    ASSERT_TRUE(app.ok()) << app.text();
    app_ = std::move(app.value());
}

namespace {

// A file dialog that answers at once with the path it was given.
class AnsweringDesktop : public Desktop {
public:
    explicit AnsweringDesktop(std::string path) : path_(std::move(path)) {}
    Status open_folder(const std::filesystem::path&) override { return {}; }
    void pick_file(const FilePick&, std::function<void(std::optional<std::string>)> done) override { done(path_); }

private:
    std::string path_;
};

}  // namespace

void AppFixture::choose(const std::filesystem::path& path) {
    AnsweringDesktop desktop(path.string());
    // The answering desktop lives on this stack frame, so the previous pointer is put back as soon
    // as the command returns. pick_file calls done at once, so the path is chosen before the
    // command answers.
    Desktop* before = std::exchange(app_->desktop, &desktop);
    auto chosen = command("pick_restore_file", {{"defaultDir", root_.string()}});
    app_->desktop = before;
    ASSERT_TRUE(chosen.ok()) << chosen.text();
}

Result<std::string> AppFixture::command(const std::string& name, const json& args) {
    // Starts as a failure, so a command that never calls back reports this text instead of an
    // empty success.
    Result<std::string> out = fail("command did not answer");
    bool known = run_command(*app_, name, args, [&](Result<std::string> r) { out = std::move(r); });
    if (!known) return fail("command " + name + " not found");
    return out;
}

json AppFixture::envelope(const std::string& method, const std::string& path, json params, json body, json files) {
    json req = {{"method", method}, {"path", path}};
    if (!params.is_null()) req["params"] = params;
    if (!body.is_null()) req["body"] = body;
    if (!files.is_null()) req["files"] = files;
    auto r = command("api_request", json{{"request", req}});
    if (!r.ok()) {
        ADD_FAILURE() << method << " " << path << " failed: " << r.text();
        // Recording the failure and returning null lets the test run on and report later checks
        // too.
        return nullptr;
    }
    // Unlike api_call, this keeps the whole parsed reply rather than only its "data".
    return json::parse(r.value());
}

Result<json> api_call(AppState& app, const std::string& method, const std::string& path, json params, json body,
                      json files) {
    json req = {{"method", method}, {"path", path}};
    if (!params.is_null()) req["params"] = params;
    if (!body.is_null()) req["body"] = body;
    if (!files.is_null()) req["files"] = files;
    Result<std::string> out = fail("command did not answer");
    // The known flag is not checked here; an unknown command leaves the initial failure text in
    // out.
    run_command(app, "api_request", json{{"request", req}}, [&](Result<std::string> r) { out = std::move(r); });
    if (!out.ok()) return out.error();
    return json::parse(out.value())["data"];
}

Result<json> AppFixture::call(const std::string& method, const std::string& path, json params, json body, json files) {
    return api_call(*app_, method, path, params, body, files);
}

json AppFixture::book_figures() {
    // The range runs from 1900 through 2999, so the counts and summary cover every record of the
    // book.
    const json whole = {{"start_date", "1900-01-01"}, {"end_date", "2999-12-31"}};
    return {{"donations", ok("GET", "/api/donations/count", whole)},
            {"expenses", ok("GET", "/api/expenses/count", whole)},
            {"cash", ok("GET", "/api/cashbook/summary", whole)},
            {"consistency", ok("GET", "/api/maintenance/consistency")}};
}

json AppFixture::ok(const std::string& method, const std::string& path, json params, json body, json files) {
    auto r = call(method, path, params, body, files);
    if (!r.ok()) {
        ADD_FAILURE() << method << " " << path << " failed: " << r.text();
        return nullptr;
    }
    return r.value();
}

std::string AppFixture::err(const std::string& method, const std::string& path, json params, json body, json files) {
    auto r = call(method, path, params, body, files);
    if (r.ok()) {
        ADD_FAILURE() << method << " " << path << " succeeded unexpectedly: " << r.value().dump();
        // An unexpected success returns an empty string after recording the failure.
        return "";
    }
    return r.text();
}

}  // namespace selvane::testing
