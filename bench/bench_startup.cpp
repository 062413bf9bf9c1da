// Start-up cost: the setup steps on a new data root and on an existing one.
// Usage: bench_startup [runs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "main/app.h"

using namespace selvane;
namespace fs = std::filesystem;

// Upper middle of the sorted copy; needs at least one value.
static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int main(int argc, char** argv) {
    // At least one run; a non-numeric argument gives 1.
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    fs::path base = fs::temp_directory_path() / ("selvane-bench-startup-" + std::to_string(getpid()));
    std::vector<double> fresh, again;
    for (int k = 0; k < runs; ++k) {
        // Each run has its own subfolder, so the first setup always meets a new data root.
        fs::path root = base / std::to_string(k);
        // Only the setup call is timed; the check on its result falls outside the clock.
        auto t0 = std::chrono::steady_clock::now();
        auto app = setup_app(root);
        auto t1 = std::chrono::steady_clock::now();
        if (!app.ok()) {
            std::fprintf(stderr, "setup failed: %s\n", app.text().c_str());
            return 1;
        }
        // Releasing the first app lets the second setup open the same root as an existing one.
        app.value().reset();
        auto t2 = std::chrono::steady_clock::now();
        auto app2 = setup_app(root);
        auto t3 = std::chrono::steady_clock::now();
        // Both times are recorded after the second setup, so neither includes the other.
        fresh.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        again.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    }
    std::printf("start-up on a new data root:      median %.2f ms (%d runs)\n", median(fresh), runs);
    std::printf("start-up on an existing data root: median %.2f ms (%d runs)\n", median(again), runs);
    // All the run folders go at once, after the last run.
    fs::remove_all(base);
    return 0;
}
