#include "main/commands.h"

namespace selvane {

Result<std::string> open_folder_command(AppState&, const std::string&) { return fail("not available yet"); }
Result<std::string> read_file_as_base64_command(const std::string&) { return fail("not available yet"); }
void pick_restore_file_command(AppState&, const std::string&, CommandDone done) { done(std::string("null")); }

}  // namespace selvane
