// The page's records of its series of writes (frontend/src/lib/writeSeries),
// kept by the window beside the books, so that they last as the books do: a
// record the page sends is written before the page's next command is served
// (the page's messages are served in the order it sends them), and survives
// the program being killed, as a committed write of the books does. One file,
// `write_series.json` in the data root, holding an object from screen to its
// record; it goes when the last record does.
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "desktop/parts.h"

namespace selvane::gtk {

namespace {

constexpr char kFile[] = "write_series.json";

json read_records(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return json::object();
    json records = json::parse(in, nullptr, false);
    return records.is_object() ? records : json::object();
}

// Writes the records whole under a scratch name, then puts it in place: a
// kill meanwhile leaves the file as it was.
Status write_records(const fs::path& file, const json& records) {
    std::error_code ec;
    if (records.empty()) {
        fs::remove(file, ec);
        return ec ? Status(fail(ec.message())) : Status::Ok();
    }
    fs::path scratch = file;
    scratch += ".new";
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out << records.dump();
        if (!out.flush()) return fail("cannot write " + scratch.string());
    }
    fs::rename(scratch, file, ec);
    return ec ? Status(fail(ec.message())) : Status::Ok();
}

}  // namespace

std::optional<Result<std::string>> series_record_command(AppState& app, const json& message) {
    const json* cmd = message.is_object() && message.contains("cmd") ? &message["cmd"] : nullptr;
    if (!cmd || !cmd->is_string()) return std::nullopt;
    fs::path file = app.root / kFile;
    if (*cmd == "write_series") return Result<std::string>(read_records(file).dump());
    if (*cmd != "keep_write_series") return std::nullopt;
    const json& args = message.value("args", json::object());
    if (!args.is_object() || !args.contains("screen") || !args["screen"].is_string())
        return Result<std::string>(fail("keep_write_series: screen is required"));
    json records = read_records(file);
    const json& record = args.value("record", json());
    if (record.is_object()) records[args["screen"].get<std::string>()] = record;
    else records.erase(args["screen"].get<std::string>());
    Status written = write_records(file, records);
    if (!written.ok()) return Result<std::string>(fail(written.text()));
    return Result<std::string>(std::string("null"));
}

}  // namespace selvane::gtk
