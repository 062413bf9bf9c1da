// The small seam to the operating system's files that every feature shares:
// whole reads and writes of an open descriptor with the OS texts, and the
// local time stamp that names backups and saved files.
#pragma once

#include <cstddef>
#include <string>

#include "store/status.h"

namespace selvane {

// Local date and time as "%Y%m%d_%H%M%S".
std::string local_stamp();

// Writes all bytes to an open descriptor, retrying interrupted writes; the
// descriptor stays open.
Status write_all(int fd, const std::string& bytes);
// Reads an open descriptor to its end, retrying interrupted reads; the
// descriptor stays open. size_hint only reserves room.
Result<std::string> read_all(int fd, size_t size_hint = 0);

}  // namespace selvane
