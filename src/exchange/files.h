// File helpers of the backup and exchange features: scratch names and their
// clean-up, whole-file reads and writes with the OS texts, and the side
// files of a database.
#pragma once

#include <filesystem>
#include <string>

#include "store/os_files.h"
#include "store/status.h"

namespace selvane {

namespace fs = std::filesystem;

// A fresh name in dir that no other call of this process uses: dir/.tag-PID-N.
fs::path scratch_path(const fs::path& dir, const std::string& tag);
// Removes the scratch files in dir (with their side files) whose process no
// longer runs, as a killed backup, download or save leaves them; failures
// are ignored.
void remove_stale_scratch(const fs::path& dir);

// Creates or truncates the file and writes all bytes.
Status write_file(const fs::path& path, const std::string& bytes);
// Writes into a scratch file beside the target, then renames it into place, so
// the target is never half written and a link at its name is replaced, not followed.
Status write_file_replacing(const fs::path& path, const std::string& bytes);

// The most a whole-file read takes into memory: 512 MiB.
constexpr size_t kWholeFileLimit = size_t(512) << 20;
// Reads a regular file whole; anything else, or a file larger than
// kWholeFileLimit, is refused.
Result<std::string> read_regular_file(const fs::path& path);

// "<path>-wal" and friends.
fs::path side_file(const fs::path& db, const char* suffix);
extern const char* const kSideSuffixes[3];  // "-wal", "-shm", "-journal"
// Removes a database file and its side files; failures are ignored.
void remove_db_files(const fs::path& db);
// Removes only the side files; failures are ignored.
void remove_side_files(const fs::path& db);

}  // namespace selvane
