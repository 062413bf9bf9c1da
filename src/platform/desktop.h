// What the program needs from the desktop it runs on. The GTK window provides
// one implementation, the bridge a headless one; nothing else knows which.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/status.h"

namespace selvane {

struct FilePick {
    std::string title;
    std::filesystem::path start_dir;
    std::string filter_name;              // e.g. "SQLite DB"
    std::vector<std::string> extensions;  // without dots
};

class Desktop {
public:
    virtual ~Desktop() = default;
    // Show a folder in the file manager; does not wait for it.
    virtual Status open_folder(const std::filesystem::path& dir) = 0;
    // Ask for one file; done receives the path, or nullopt when cancelled.
    virtual void pick_file(const FilePick& pick, std::function<void(std::optional<std::string>)> done) = 0;
};

// Starts the desktop's file manager on a folder, without a shell, and does not
// wait for it.
Status open_in_file_manager(const std::filesystem::path& dir);

// The running executable's full path, or the OS error text.
Result<std::filesystem::path> executable_path();
// The user's Downloads folder: USERPROFILE\Downloads when USERPROFILE is set,
// else the desktop's configured Downloads folder; nullopt when neither exists.
std::optional<std::filesystem::path> downloads_dir();

}  // namespace selvane
