// Shared test fixture: a fresh data root with the program's state set up on it,
// and a way to send requests through the real command path.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "main/router.h"
#include "main/app.h"
#include "main/commands.h"
#include "store/clock.h"

namespace selvane::testing {

std::filesystem::path make_temp_dir(const std::string& tag);

// The days on which behaviour that follows the clock is proven: the last day
// of a year, the first of the next, and a leap day.
struct PinnedDay {
    const char* now;  // local time, for ClockPin
    int year, month;
    const char* today;
};
inline constexpr PinnedDay kPinnedDays[] = {
    {"2025-12-31 23:59:59", 2025, 12, "2025-12-31"},
    {"2026-01-01 00:00:00", 2026, 1, "2026-01-01"},
    {"2024-02-29 12:00:00", 2024, 2, "2024-02-29"},
};

// A one-pixel picture of each kind the window draws, as its file's bytes.
struct SamplePicture {
    const char* kind;          // "png", "jpeg", "gif", "webp", "bmp"
    const char* content_type;  // the type the read routes reply it as
    std::string bytes;
};
const std::vector<SamplePicture>& sample_pictures();
const SamplePicture& sample_picture(std::string_view kind);

// Sends one api_request to the program's state `app` (another copy of the
// program on the same data root, say); the reply's data or the error text.
Result<json> api_call(AppState& app, const std::string& method, const std::string& path, json params = nullptr,
                      json body = nullptr, json files = nullptr);

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Restart the program's state on the same data root.
    void reopen();

    // Sends one api_request; the reply's data or the error text.
    Result<json> call(const std::string& method, const std::string& path, json params = nullptr, json body = nullptr,
                      json files = nullptr);
    // Same, expecting success; fails the test otherwise.
    json ok(const std::string& method, const std::string& path, json params = nullptr, json body = nullptr,
            json files = nullptr);
    // Same, expecting failure; returns the error text.
    std::string err(const std::string& method, const std::string& path, json params = nullptr, json body = nullptr,
                    json files = nullptr);
    // The full reply (envelope) of a successful call.
    json envelope(const std::string& method, const std::string& path, json params = nullptr, json body = nullptr,
                  json files = nullptr);
    // Runs any command with raw args; result text or error text.
    Result<std::string> command(const std::string& name, const json& args);
    // A hand choosing `path` in the restore's file dialog, through the real
    // command: read_file_as_base64 then reads it.
    void choose(const std::filesystem::path& path);
    // The whole book's figures that a restore must bring back: the offering and
    // expense counts, the cash-book summary and the consistency report.
    json book_figures();

    Db& db() { return *app_->db; }
    std::filesystem::path root_;
    std::unique_ptr<AppState> app_;
};

}  // namespace selvane::testing
