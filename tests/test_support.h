// Shared test fixture: a fresh data root with the program's state set up on it,
// and a way to send requests through the real command path.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "main/router.h"
#include "main/app.h"
#include "main/commands.h"

namespace selvane::testing {

std::filesystem::path make_temp_dir(const std::string& tag);

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Restart the program's state on the same data root.
    void reopen();

    // Sends one api_request; the reply's data or the error text.
    Result<json> call(const std::string& method, const std::string& path, json params = nullptr,
                      json body = nullptr, json files = nullptr);
    // Same, expecting success; fails the test otherwise.
    json ok(const std::string& method, const std::string& path, json params = nullptr, json body = nullptr,
            json files = nullptr);
    // Same, expecting failure; returns the error text.
    std::string err(const std::string& method, const std::string& path, json params = nullptr,
                    json body = nullptr, json files = nullptr);
    // The full reply (envelope) of a successful call.
    json envelope(const std::string& method, const std::string& path, json params = nullptr,
                  json body = nullptr, json files = nullptr);
    // Runs any command with raw args; result text or error text.
    Result<std::string> command(const std::string& name, const json& args);

    Db& db() { return *app_->db; }
    std::filesystem::path root_;
    std::unique_ptr<AppState> app_;
};

}  // namespace selvane::testing
