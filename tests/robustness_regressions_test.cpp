// Replays every input kept in tests/fuzz/regressions (inputs the fuzz target
// once stopped on) through the same runner as the fuzz target, on fresh books:
// none may poison the request lock or leave the books inconsistent.
#include <fstream>
#include <sstream>

#include "fuzz/replay.h"
#include "support/app_support.h"

namespace selvane {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> regression_inputs() {
    std::vector<fs::path> out;
    fs::path dir = fs::path(SELVANE_SOURCE_DIR) / "tests" / "fuzz" / "regressions";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

class FuzzRegression : public testing::AppFixture, public ::testing::WithParamInterface<fs::path> {};

TEST_P(FuzzRegression, RunsCleanOnFreshBooks) {
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_DOWNLOAD_DIR", (root_ / "Downloads").c_str(), 1);
    ASSERT_TRUE(robust::seed_books(*app_).ok());
    std::ifstream in(GetParam(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto outcome = robust::run_input(*app_, text.str());
    EXPECT_EQ(robust::books_fault(*app_, outcome), "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, ::testing::ValuesIn(regression_inputs()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             std::string name = info.param.stem().string();
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

}  // namespace
}  // namespace selvane
