// The bodies of the commands besides api_request.
#pragma once

#include <functional>
#include <string>

#include "api/request.h"
#include "api/state.h"
#include "store/status.h"

namespace selvane {

inline constexpr char kNotAChosenFile[] = "Only a file chosen in the program's file dialog can be read";

// Shows an existing folder in the file manager; answers "null" whatever happens.
Result<std::string> open_folder_command(AppState& app, const std::string& path);
// The file's name and its bytes as base64, as a JSON array text. Reads only a
// file that pick_restore_file returned in this run; any other path is refused
// with kNotAChosenFile and nothing is read.
Result<std::string> read_file_as_base64_command(AppState& app, const std::string& path);
// Asks the desktop for a backup file to restore; calls done with the chosen
// path or null, as JSON text (it never fails). The chosen path becomes one
// that read_file_as_base64 reads.
void pick_restore_file_command(AppState& app, const std::string& default_dir, std::function<void(std::string)> done);

// The page's records of its series of writes, an object from screen to its
// record, as JSON text ("{}" when none is kept).
Result<std::string> write_series_command(AppState& app);
// Keeps `record` (an object) as the screen's record, or forgets the screen's
// record when it is null; the file is replaced whole and synced before the
// answer, so a record answered outlasts a kill or a power cut as a committed
// write of the books does.
Result<std::string> keep_write_series_command(AppState& app, const std::string& screen, const json& record);

}  // namespace selvane
