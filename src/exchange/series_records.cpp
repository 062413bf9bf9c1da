// The page's records of its series of writes (frontend/src/lib/writeSeries),
// kept beside the books so that they last as the books' writes do. One file,
// write_series.json in the data root, holding an object from screen to its
// record; it goes when the last record does.
#include <mutex>

#include "exchange/commands.h"
#include "store/filenames.h"
#include "store/os_files.h"

namespace selvane {

namespace {

// Reading, changing and writing the file is one step for this process's
// callers (the bridge serves several requests at once).
std::mutex records_lock;

json read_records(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) return json::object();
    auto bytes = read_file(file, {.follow_links = false});
    if (!bytes.ok()) return json::object();
    json records = json::parse(bytes.value(), nullptr, false);
    return records.is_object() ? records : json::object();
}

}  // namespace

Result<std::string> write_series_command(AppState& app) {
    std::lock_guard<std::mutex> hold(records_lock);
    return read_records(app.root / kWriteSeriesFile).dump();
}

Result<std::string> keep_write_series_command(AppState& app, const std::string& screen, const json& record) {
    if (!record.is_object() && !record.is_null()) return fail("keep_write_series: record must be an object or null");
    std::lock_guard<std::mutex> hold(records_lock);
    const fs::path file = app.root / kWriteSeriesFile;
    json records = read_records(file);
    if (record.is_object()) records[screen] = record;
    else records.erase(screen);
    std::error_code ec;
    if (records.empty()) {
        if (fs::exists(fs::symlink_status(file, ec))) TRY_S(remove_path(file));
    } else {
        TRY_S(write_file_replacing(file, records.dump()));
    }
    return std::string("null");
}

}  // namespace selvane
