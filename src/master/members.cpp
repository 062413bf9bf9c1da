// The member register: list with family figures, codes MNNNN, changes,
// deactivation, and the member photo file.
#include "master/members.h"

#include <cstdio>
#include <map>

#include "api/fields.h"
#include "api/route.h"
#include "master/pictures.h"
#include "master/uploads.h"
#include "store/filenames.h"
#include "store/queries.h"

namespace selvane {

namespace {

std::filesystem::path photo_dir(const Ctx& c) { return c.root() / kPhotosFolder; }

// One past the highest number of the codes beginning with M or m, read the way
// SQLite turns text into an integer; M0001 for an empty register.
Result<std::string> next_member_code(Db& db) {
    auto top =
        TRY(db.opt_i64("SELECT MAX(CAST(substr(member_code,2) AS INTEGER)) FROM members "
                       "WHERE substr(member_code,1,1) IN ('M','m')"));
    int64_t n = 1;
    // Without any M code, n stays 1; adding one to the largest int64 fails instead of wrapping.
    // Codes M0007 and m0012 give M0013.
    if (top && __builtin_add_overflow(*top, int64_t{1}, &n))
        return fail("member code number too large: no code follows M" + std::to_string(*top));
    char buf[32];
    // %04lld pads to four digits but keeps longer numbers: 12 gives M0012, and 12345 gives M12345.
    std::snprintf(buf, sizeof buf, "M%04lld", static_cast<long long>(n));
    return std::string(buf);
}

Result<Reply> list_members(Ctx& c) {
    // Only active members are read, so an inactive member counts toward no family and lends no
    // head name.
    json rows = TRY(qs(c.db(),
                       "SELECT id, member_code, name, phone, address, birth_date, baptism_date, join_date, "
                       "family_head_id, family_relation, notes, photo_path, resident_number "
                       "FROM members WHERE is_active=1 ORDER BY name, id"));
    // A member's family key is its head's id when set, else its own id.
    auto family_key = [](const json& row) -> json {
        const json& head = row["family_head_id"];
        return head.is_number_integer() ? head : row["id"];
    };
    std::map<int64_t, std::string> names;
    // Keyed by the JSON id value, so a head without family_head_id and each member pointing to it
    // share one key. For example, head 5 plus two members with family_head_id 5 each get
    // family_count 3.
    std::map<json, int64_t> counts;
    for (const json& row : rows) {
        const json& name = row["name"];
        names[row["id"].get<int64_t>()] = name.is_string() ? name.get<std::string>() : "";
        ++counts[family_key(row)];
    }
    json out = json::array();
    for (const json& row : rows) {
        json m = row;
        // join_date goes out as registration_date, and a null phone or address goes out as empty
        // text.
        m.erase("join_date");
        m["registration_date"] = row["join_date"];
        for (const char* k : {"phone", "address"})
            if (m[k].is_null()) m[k] = "";
        m["family_count"] = counts[family_key(row)];
        // family_head_name stays null when there is no head, or when the head is not among the
        // active rows read above.
        m["family_head_name"] = nullptr;
        if (row["family_head_id"].is_number_integer()) {
            auto it = names.find(row["family_head_id"].get<int64_t>());
            if (it != names.end()) m["family_head_name"] = it->second;
        }
        out.push_back(std::move(m));
    }
    return out;
}

Result<Reply> create_member(Ctx& c) {
    const json& b = c.body;
    // The code is read and the row inserted in one transaction. Name defaults to the empty text,
    // and the body's registration_date is stored as join_date.
    Transaction tx = TRY(Transaction::begin(c.db()));
    std::string code = TRY(next_member_code(c.db()));
    int64_t id = TRY(c.db().insert_one(
        "members",
        "INSERT INTO members (member_code, name, phone, address, birth_date, baptism_date, join_date, "
        "family_head_id, family_relation, notes, resident_number) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
        {code, s(b, "name").value_or(""), sql_opt(s(b, "phone")), sql_opt(s(b, "address")), sql_opt(s(b, "birth_date")),
         sql_opt(s(b, "baptism_date")), sql_opt(s(b, "registration_date")), sql_opt(i(b, "family_head_id")),
         sql_opt(s(b, "family_relation")), sql_opt(s(b, "notes")), sql_opt(s(b, "resident_number"))}));
    TRY_S(tx.commit());
    return json{{"id", id}, {"member_code", code}, {"message", "Member created"}};
}

// Fields absent or null keep their stored value, except the family link and
// relation, which always take the body's values.
Result<Reply> update_member(Ctx& c) {
    const json& b = c.body;
    // The body's registration_date feeds join_date. A body without family_head_id or
    // family_relation clears both.
    TRY_S(c.db().change_rows(
        "members", "id", *c.id,
        "UPDATE members SET name=COALESCE(?, name), phone=COALESCE(?, phone), address=COALESCE(?, address), "
        "birth_date=COALESCE(?, birth_date), baptism_date=COALESCE(?, baptism_date), "
        "join_date=COALESCE(?, join_date), notes=COALESCE(?, notes), "
        "resident_number=COALESCE(?, resident_number), family_head_id=?, family_relation=? WHERE id=?",
        {sql_opt(s(b, "name")), sql_opt(s(b, "phone")), sql_opt(s(b, "address")), sql_opt(s(b, "birth_date")),
         sql_opt(s(b, "baptism_date")), sql_opt(s(b, "registration_date")), sql_opt(s(b, "notes")),
         sql_opt(s(b, "resident_number")), sql_opt(i(b, "family_head_id")), sql_opt(s(b, "family_relation")), *c.id}));
    return json{{"message", "Member updated"}};
}

Result<Reply> delete_member(Ctx& c) {
    // Deactivation only: the row and any photo file stay, and the member leaves the list and the
    // family counts.
    TRY_S(c.db().change_rows("members", "id", *c.id, "UPDATE members SET is_active=0 WHERE id=?", {*c.id}));
    return json{{"message", "Member deleted"}};
}

Result<std::optional<std::string>> stored_photo(Ctx& c) {
    return c.db().opt_text("SELECT photo_path FROM members WHERE id=?", {*c.id});
}

Result<Reply> get_photo(Ctx& c) {
    auto path = TRY(stored_photo(c));
    // A member with no stored photo name gets an error; the content type comes from the file's
    // bytes.
    if (!path) return fail("photo not found");
    std::string bytes = TRY(read_stored(photo_dir(c), *path));
    std::string type = picture_content_type(bytes);
    return bin(std::move(bytes), type);
}

Result<Reply> upload_photo(Ctx& c) {
    if (c.files.empty()) return fail("No file");
    // Only the first file is saved, named from the member id; the file is written before the row
    // records its name.
    std::string path = TRY(save_upload(photo_dir(c), "member_" + std::to_string(*c.id), c.files.front(), "jpg"));
    TRY_S(c.db().change_rows("members", "id", *c.id, "UPDATE members SET photo_path=? WHERE id=?", {path, *c.id}));
    return json{{"photo_path", path}};
}

Result<Reply> delete_photo(Ctx& c) {
    auto path = TRY(stored_photo(c));
    // The file is removed only when a name is stored; the column is cleared either way.
    if (path) remove_stored(photo_dir(c), *path);
    TRY_S(c.db().change_rows("members", "id", *c.id, "UPDATE members SET photo_path=NULL WHERE id=?", {*c.id}));
    return json{{"message", "Photo deleted"}};
}

}  // namespace

// The router tests routes with a part after {id} first, so /api/members/5/photo reaches the photo
// routes rather than the plain {id} ones.
void bind_member_routes(RouteBinder& r) {
    r.on("GET /api/members", list_members);
    r.on("POST /api/members", create_member);
    r.on("PUT /api/members/{id}", update_member);
    r.on("DELETE /api/members/{id}", delete_member);
    r.on("GET /api/members/{id}/photo", get_photo);
    r.on("POST /api/members/{id}/photo", upload_photo);
    r.on("DELETE /api/members/{id}/photo", delete_photo);
}

}  // namespace selvane
