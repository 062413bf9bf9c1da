// Saving a workbook built by the page into the user's Downloads folder, and
// the test-data route.
#include "exchange/workbook.h"

#include <cerrno>

#include "api/fields.h"
#include "platform/desktop.h"
#include "store/base64.h"
#include "store/clock.h"
#include "store/errors.h"
#include "store/os_files.h"

namespace selvane {

namespace {

// Names longer than this (in bytes, ".xlsx" included) are cut, so that the
// time-stamped second name still fits the file systems' 255-byte limit.
constexpr size_t kMaxName = 200;
const char kExt[] = ".xlsx";
constexpr size_t kExtLen = sizeof kExt - 1;

bool ends_with_xlsx(const std::string& name) {
    if (name.size() < kExtLen) return false;
    for (size_t k = 0; k < kExtLen; ++k) {
        char ch = name[name.size() - kExtLen + k];
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        if (ch != kExt[k]) return false;
    }
    return true;
}

// Cuts at most `limit` bytes without splitting a UTF-8 sequence.
std::string utf8_prefix(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string workbook_name(const std::string& requested) {
    std::string name;
    name.reserve(requested.size() + kExtLen);
    for (char ch : requested) {
        unsigned char u = static_cast<unsigned char>(ch);
        bool bad = u < 0x20 || u == 0x7F || std::string_view(":<>\"/\\|?*").find(ch) != std::string_view::npos;
        name += bad ? '_' : ch;
    }
    if (!ends_with_xlsx(name)) name += kExt;
    if (name.size() > kMaxName) {
        std::string ext = name.substr(name.size() - kExtLen);
        name = utf8_prefix(name.substr(0, name.size() - kExtLen), kMaxName - kExtLen) + ext;
    }
    return name;
}

namespace {

Result<Reply> export_excel(Ctx& c) {
    std::string bytes = TRY(base64_decode(s(c.body, "content_base64").value_or("")));
    std::string name = workbook_name(s(c.body, "filename").value_or("export.xlsx"));
    fs::path dir = downloads_dir().value_or(c.root() / kExportsFolder);
    TRY_S(make_dirs(dir));
    fs::path target = dir / name;
    std::error_code ec;
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) {
        // Taken already: one second name, the stem with the time stamp.
        target = dir / (name.substr(0, name.size() - kExtLen) + "_" + local_stamp() + kExt);
    }
    TRY_S(write_file_replacing(target, bytes));
    uintmax_t size = fs::file_size(target, ec);
    if (ec) return os_error(ec);
    return Reply(
        json{{"filename", target.filename().string()}, {"path", target.string()}, {"size", size}, {"success", true}});
}

Result<Reply> generate_dummy_data(Ctx& c) {
    TRY(c.db().run("INSERT OR IGNORE INTO members (member_code, name, notes) VALUES (?, ?, ?)",
                   {std::string("T25M0001"), std::string("테스트교인"), std::string("[AUTO_DUMMY_2025]")}));
    return Reply(json{{"message", "Dummy data created"}, {"success", true}});
}

}  // namespace

void bind_workbook_routes(RouteBinder& r) {
    r.on("POST /api/export/excel", export_excel);
    r.on("POST /api/settings/generate-dummy-data", generate_dummy_data);
}

}  // namespace selvane
