// The small seam to the operating system's files that every feature shares:
// whole reads and writes of an open descriptor with the OS texts, renames,
// removals and syncs, the local time stamp that names backups and saved
// files, and the fault points that crash tests use to stop the process at
// one chosen file operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "store/status.h"

namespace selvane {

// Local date and time as "%Y%m%d_%H%M%S".
std::string local_stamp();

// Writes all bytes to an open descriptor, retrying interrupted writes; the
// descriptor stays open. One fault point.
Status write_all(int fd, const std::string& bytes);
// Reads an open descriptor to its end, retrying interrupted reads; the
// descriptor stays open. size_hint only reserves room; more than max_bytes
// is refused with too_large_text(max_bytes).
Result<std::string> read_all(int fd, size_t size_hint = 0, size_t max_bytes = SIZE_MAX);
// "The file is too large to read: N MiB (the limit is M MiB)".
std::string too_large_text(uintmax_t size, size_t limit);

// rename(2) with the OS text. One fault point.
Status rename_path(const std::filesystem::path& from, const std::filesystem::path& to);
// unlink(2); a missing file is no error. One fault point.
Status remove_path(const std::filesystem::path& path);
// fsync(2) of an open descriptor. One fault point.
Status sync_fd(int fd);
// Opens and fsyncs a file or folder, so a rename or new name in it lasts.
Status sync_path(const std::filesystem::path& path);

// Crash tests: when the environment variable SELVANE_FAULT_AT holds N > 0,
// the process ends with kFaultExit at its N-th file operation: the ones
// above and every write, sync, truncation and deletion of the database
// engine. A fault in a write writes half first. Called once at start, before
// the first connection opens; does nothing when the variable is unset.
constexpr int kFaultExit = 86;
void arm_faults_from_env();
// Counts one file operation; true when it is the armed one, and the caller
// then ends the process with fault_now() (a write after writing half).
bool at_fault();
[[noreturn]] void fault_now();
// Makes the database engine's default file layer one that passes every call
// through and counts writes, syncs, truncations and deletions as fault points.
void install_fault_vfs();

// Creates a folder with its parents; an existing folder is fine, and an
// entry in the way gives the OS text.
Status make_dirs(const std::filesystem::path& dir);
// The backups folder under the data root, created when missing.
Result<std::filesystem::path> backup_dir(const std::filesystem::path& root);

}  // namespace selvane
