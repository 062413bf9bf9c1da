// Times the backup, download, restore and reset of the benchmark book (ten
// years, 100,000 offerings, 20,000 expenses, each with its journal entry and
// cash-book row; see book_generator.h). Every operation runs under the request
// lock, so each time is how long the lock is held. Target: under one second each.
//
//   ./build/bench_exchange [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "book_generator.h"
#include "main/router.h"
#include "store/base64.h"
#include "store/errors.h"

using namespace selvane;
namespace fs = std::filesystem;

namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

ApiRequest request_of(const char* method, const char* path, std::vector<UploadFile> files = {}) {
    return ApiRequest{method, path, nullptr, nullptr, std::move(files)};
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// CPU time of this thread: on a busy machine the wall time also counts the
// time spent waiting for a core.
double cpu_ms() {
    struct rusage u;
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    fs::path root = fs::temp_directory_path() / ("selvane-bench-exchange-" + std::to_string(getpid()));
    fs::remove_all(root);
    auto t0 = std::chrono::steady_clock::now();
    auto book = bench::build_book(root);
    if (!book.ok()) {
        fprintf(stderr, "building the book failed: %s\n", book.text().c_str());
        return 1;
    }
    AppState& app = *book.value().app;
    printf("book built in %.0f ms\n", ms_since(t0));

    std::map<std::string, std::vector<double>> times, cpu;
    // The request is built before the clock starts, as the page's request is
    // parsed before the lock is taken.
    auto timed = [&](const char* label, const ApiRequest& req) -> Result<Reply> {
        auto t = std::chrono::steady_clock::now();
        double c0 = cpu_ms();
        auto r = api_request(app, req);
        times[label].push_back(ms_since(t));
        cpu[label].push_back(cpu_ms() - c0);
        if (!r.ok()) fprintf(stderr, "%s failed: %s\n", label, r.text().c_str());
        return r;
    };
    for (int k = 0; k < runs; ++k) {
        auto saved = timed("backup save", request_of("POST", "/api/backup/save"));
        if (!saved.ok()) return 1;
        std::string bytes = slurp(saved.value().data["saved_path"].get<std::string>());
        if (k == 0) printf("database file: %.1f MiB\n", double(bytes.size()) / (1 << 20));
        if (!timed("backup download", request_of("GET", "/api/backup/download")).ok()) return 1;
        const ApiRequest restore =
            request_of("POST", "/api/backup/restore", {UploadFile{"books.db", base64_encode(bytes)}});
        if (!timed("restore", restore).ok()) return 1;
        if (!timed("reset", request_of("POST", "/api/backup/reset-clean")).ok()) return 1;
        // Refill for the next run.
        if (!api_request(app, restore).ok()) return 1;
        fs::remove_all(root / "backups");
    }
    bool all_ok = true;
    printf("%-18s %10s %10s %12s   (lock held; %d runs)\n", "operation", "median ms", "max ms", "median cpu ms", runs);
    for (auto& [label, v] : times) {
        double mx = *std::max_element(v.begin(), v.end());
        all_ok = all_ok && mx < 1000.0;
        printf("%-18s %10.1f %10.1f %12.1f %s\n", label.c_str(), median(v), mx, median(cpu[label]),
               mx < 1000.0 ? "" : "  OVER 1 s");
    }
    book.value().app.reset();
    fs::remove_all(root);
    printf("%s\n", all_ok ? "all under one second" : "some operation held the lock for a second or more");
    return all_ok ? 0 : 2;
}
