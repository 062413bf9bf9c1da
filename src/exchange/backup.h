// Backup information, manual backups and the download of the whole database.
#pragma once

#include <string>

#include "api/route.h"

namespace selvane {

// The current local date-time in RFC 3339 with the local offset and as many
// fraction digits as needed (none, 3, 6 or 9).
std::string rfc3339_now();

void bind_backup_routes(RouteBinder& r);

}  // namespace selvane
