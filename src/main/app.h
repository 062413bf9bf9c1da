// Finding the data root and preparing the application state.
#pragma once

#include <filesystem>
#include <memory>

#include "main/router.h"
#include "store/filenames.h"  // kDbFileName, kTemplateFileName

namespace selvane {

// The folder itself, or its `_up_` subfolder when that holds the database file.
std::filesystem::path data_root_in(const std::filesystem::path& folder);
// The data root beside the running executable.
Result<std::filesystem::path> app_root();

// The setup steps on a data root: pin the clock when SELVANE_NOW is set (an
// unreadable value fails start-up), create it, drop the template file, create an
// empty database file when missing, open it and build the state. Books that
// the engine finds damaged at opening leave the state without a connection.
Result<std::unique_ptr<AppState>> setup_app(const std::filesystem::path& root);

}  // namespace selvane
