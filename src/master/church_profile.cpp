// The church profile (printed on donation receipts) and the seal image.
#include "master/church_profile.h"

#include <map>

#include "api/fields.h"
#include "api/route.h"
#include "master/pictures.h"
#include "master/uploads.h"
#include "store/errors.h"
#include "store/filenames.h"
#include "store/settings.h"

namespace selvane {

namespace {

using SettingMap = std::map<std::string, std::string>;

std::filesystem::path seal_dir(const Ctx& c) { return c.root() / kSealsFolder; }

// The main key's value, else the fallback's, else the empty text. A main key
// holding the empty text still wins.
std::string pick(const SettingMap& m, const char* key, const char* fallback = nullptr) {
    if (auto it = m.find(key); it != m.end()) return it->second;
    if (fallback)
        if (auto it = m.find(fallback); it != m.end()) return it->second;
    return "";
}

// The year is the first four characters read as a signed decimal number;
// anything shorter or not a number gives 0.
int64_t fiscal_year(const SettingMap& m) {
    auto it = m.find("fiscal_year");
    if (it == m.end()) return 0;
    const std::string& v = it->second;
    if (v.size() < 4) return 0;
    // A fifth byte that continues a multibyte character means the first four bytes end inside a
    // character, so "202년" gives 0, while "2024년" gives 2024.
    if (v.size() > 4 && (static_cast<unsigned char>(v[4]) & 0xC0) == 0x80) return 0;
    auto n = parse_i64(std::string_view(v).substr(0, 4));
    return n.ok() ? n.value() : 0;
}

Result<Reply> church_get(Ctx& c) {
    SettingMap m = TRY(setting_map(c.db()));
    // The stored keys pastor_name and registration_number win; pastor and business_number are read
    // only when those keys are missing.
    return json{{"name", pick(m, "church_name")},
                {"pastor", pick(m, "pastor_name", "pastor")},
                {"address", pick(m, "address")},
                {"phone", pick(m, "phone")},
                {"registration_number", pick(m, "registration_number", "business_number")},
                {"legal_basis", pick(m, "legal_basis")},
                {"fiscal_year", fiscal_year(m)}};
}

Result<Reply> church_put(Ctx& c) {
    const json& b = c.body;
    // Every key is written on each call, so a field absent from the body becomes empty text, and a
    // missing fiscal_year reads back as 0.
    auto text = [&](const char* key) { return s(b, key).value_or(""); };
    auto year = i(b, "fiscal_year");
    const std::string registration = text("registration_number");
    // The registration number goes to both of its keys, so after this call the fallback that
    // church_get reads agrees with it.
    const std::pair<const char*, std::string> writes[] = {
        {"church_name", text("name")},        {"pastor_name", text("pastor")},
        {"address", text("address")},         {"phone", text("phone")},
        {"business_number", registration},    {"registration_number", registration},
        {"legal_basis", text("legal_basis")}, {"fiscal_year", year ? std::to_string(*year) : ""},
    };
    // Each setting is written on its own, and no transaction is begun here, so a failed write
    // leaves the keys before it changed.
    for (const auto& [key, value] : writes) TRY_S(set_setting(c.db(), key, value));
    return json{{"message", "Settings updated"}};
}

Result<Reply> upload_seal(Ctx& c) {
    if (c.files.empty()) return fail("No file uploaded");
    // Only the first uploaded file is kept; the name save_upload returns is what the setting holds
    // and the reply shows.
    std::string path = TRY(save_upload(seal_dir(c), "church_seal", c.files.front(), "png"));
    TRY_S(set_setting(c.db(), "seal_image_path", path));
    return json{{"path", path}};
}

Result<Reply> get_seal(Ctx& c) {
    SettingMap m = TRY(setting_map(c.db()));
    auto it = m.find("seal_image_path");
    // A missing setting gives an error rather than an empty image; the content type comes from the
    // bytes, not from the stored name.
    if (it == m.end()) return fail("seal not found");
    std::string bytes = TRY(read_stored(seal_dir(c), it->second));
    std::string type = picture_content_type(bytes);
    return bin(std::move(bytes), type);
}

}  // namespace

void bind_church_routes(RouteBinder& r) {
    r.on("GET /api/settings/church", church_get);
    r.on("PUT /api/settings/church", church_put);
    r.on("GET /api/settings/church-seal", get_seal);
    r.on("POST /api/settings/church-seal", upload_seal);
}

}  // namespace selvane
