// Saving a workbook built by the page into the user's Downloads folder, and
// the test-data route.
#pragma once

#include <string>

#include "api/route.h"

namespace selvane {

// The stored name of a workbook: the nine characters Windows refuses, and
// control characters, become "_"; ".xlsx" is appended unless present; the
// length is capped.
std::string workbook_name(const std::string& requested);

void bind_workbook_routes(RouteBinder& r);

}  // namespace selvane
