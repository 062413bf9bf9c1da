// Books larger than the program may ever hold in memory: files that take
// next to no room on the disk, their reading back a piece at a time, and how
// much a stretch of work raised the process's resident memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace selvane::testing {

// Far more than the 512 MiB that any whole-file read takes.
inline constexpr int64_t kBigBooks = int64_t(600) << 20;
// What a copy of such books may add to the resident memory at most.
inline constexpr int64_t kCopyMemoryBound = int64_t(64) << 20;

// A file of `size` bytes: `head`, then zeros that the file system keeps as a
// hole.
inline void write_sparse(const std::filesystem::path& path, const std::string& head, int64_t size) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(head.data(), std::streamsize(head.size()));
    }
    std::filesystem::resize_file(path, uintmax_t(size));
}

// Whether the file holds `head`, then zeros, and is `size` bytes long; read
// a piece at a time.
inline ::testing::AssertionResult holds_head_then_zeros(const std::filesystem::path& path, const std::string& head,
                                                        int64_t size) {
    std::error_code ec;
    const auto actual = std::filesystem::file_size(path, ec);
    if (ec || int64_t(actual) != size)
        return ::testing::AssertionFailure() << path << " is " << actual << " bytes, not " << size;
    std::ifstream in(path, std::ios::binary);
    const size_t kPiece = size_t(1) << 20;
    std::string piece(kPiece, '\0'), want(kPiece, '\0');
    for (int64_t at = 0; at < size;) {
        const size_t n = size_t(std::min<int64_t>(int64_t(kPiece), size - at));
        if (!in.read(piece.data(), std::streamsize(n)))
            return ::testing::AssertionFailure() << path << " ends early at " << at;
        std::fill(want.begin(), want.end(), '\0');
        if (at < int64_t(head.size())) head.copy(want.data(), std::min(n, head.size() - size_t(at)), size_t(at));
        if (piece.compare(0, n, want, 0, n) != 0)
            return ::testing::AssertionFailure() << path << " differs in the MiB at " << at;
        at += int64_t(n);
    }
    return ::testing::AssertionSuccess();
}

// Started before the work: the peak is set back to what is resident now.
// bytes() is then the peak since, less what was resident at the start.
class MemoryGrowth {
public:
    MemoryGrowth() {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        reset.flush();
        reset_ = bool(reset);
        start_kib_ = status_kib("VmRSS:");
    }
    // Whether the peak could be set back; without it bytes() may count an
    // earlier peak.
    bool peak_reset() const { return reset_; }
    int64_t bytes() const { return (status_kib("VmHWM:") - start_kib_) * 1024; }

private:
    // A "<key> <n> kB" line of /proc/self/status; -1 when it is missing.
    static int64_t status_kib(const std::string& key) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
        return -1;
    }
    bool reset_ = false;
    int64_t start_kib_ = 0;
};

}  // namespace selvane::testing
