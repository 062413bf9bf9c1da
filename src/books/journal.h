// The double-entry journal: the entry writer, entry numbering and the in-place
// rewrite of an automatic entry.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "api/route.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

using json = nlohmann::json;

// Writes one entry with one line per element of `lines` (JournalLine objects)
// and returns its id. The entry is stored unapproved and without reference id.
Result<int64_t> make_journal(Db& db, const std::string& date, const std::string& description, const json& lines,
                             const std::string& entry_type, const std::string& reference_type);

// The next free entry number of the day of `date`: YYYYMMDD-NNNN.
Result<std::string> entry_no(Db& db, const std::string& date);

// Rewrites entry `id` in place with a pair of lines; renumbers it only when its
// day changes, and marks it approved.
Status replace_journal(Db& db, int64_t id, const std::string& date, const std::string& description, const json& first,
                       const json& second, const std::string& entry_type, const std::string& reference_type,
                       int64_t reference_id);

void bind_journal_routes(RouteBinder& r);

}  // namespace selvane
