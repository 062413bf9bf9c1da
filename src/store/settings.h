// The church-settings store: key/value rows of church_settings.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "store/db.h"
#include "store/status.h"

namespace selvane {

// Writes one key in a transaction of its own (so never inside another). A new
// key is inserted; an existing one gets the new value and a fresh
// updated_date while its created_date stays.
Status set_setting(Db& db, const std::string& key, const std::string& value);

// One key's value, or none when the key is absent. A stored value that is
// neither text nor an integer reads as the empty text.
Result<std::optional<std::string>> get_setting(Db& db, const std::string& key);

// Every row as key -> value. Keys and values are read as text (an integer as
// its decimal text); a row whose key is neither is skipped, and such a value
// becomes the empty text.
Result<std::map<std::string, std::string>> setting_map(Db& db);

}  // namespace selvane
