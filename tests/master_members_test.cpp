// Members through the request channel: codes, families, changes, deletion and
// the photo file.
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "store/base64.h"
#include "store/errors.h"
#include "store/queries.h"
#include "support/app_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

// Reads a whole file as bytes. A missing file gives empty text.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

json upload(const std::string& name, const std::string& bytes) {
    return json::array({{{"filename", name}, {"content_base64", base64_encode(bytes)}}});
}

class Members : public AppFixture {
protected:
    // Creates through the request channel and returns only the new id.
    int64_t create(json body) { return ok("POST", "/api/members", nullptr, body)["id"]; }
    // Finds the member in the list. Inactive members are not listed, so they come back as null.
    json listed(int64_t id) {
        for (const json& m : ok("GET", "/api/members"))
            if (m["id"] == id) return m;
        return nullptr;
    }
    json stored(int64_t id) {
        auto r = qs(db(), "SELECT * FROM members WHERE id=?", {id});
        EXPECT_TRUE(r.ok()) << r.text();
        return r.ok() && !r->empty() ? (*r)[0] : json();
    }
    // Besides decoding the bytes, checks that a binary answer carries no data field. When the
    // bytes match a sample, its content type must match too.
    std::string photo(int64_t id) {
        json env = envelope("GET", "/api/members/" + std::to_string(id) + "/photo");
        EXPECT_TRUE(env["data"].is_null());
        std::string bytes = base64_decode(env.value("binary_base64", "")).value();
        for (const SamplePicture& p : sample_pictures())
            if (p.bytes == bytes) {
                EXPECT_EQ(env["content_type"], p.content_type);
            }
        return bytes;
    }
    std::string photo_path(int64_t id) { return "/api/members/" + std::to_string(id) + "/photo"; }
};

TEST_F(Members, CodeFollowsHighestSerial) {
    struct Case {
        std::vector<std::pair<const char*, int>> codes;  // code, is_active
        std::string expect;                              // a code, or "!" and the error
    };
    // The next code is M plus one more than the highest number after a leading M or m, padded to
    // four digits. Inactive rows count, and codes such as T25M0001 do not. "M12x" counts as 12,
    // giving M0013. A number at or past the int64 maximum is refused with the maximum named.
    const std::vector<Case> cases = {
        {{}, "M0001"},
        {{{"M0001", 1}, {"M0007", 1}, {"M0009", 0}}, "M0010"},
        {{{"m0020", 1}}, "M0021"},
        {{{"T25M0001", 1}}, "M0001"},
        {{{"M9999", 1}}, "M10000"},
        {{{"Mabc", 1}, {"M12x", 1}}, "M0013"},
        {{{"M9223372036854775806", 1}}, "M9223372036854775807"},
        {{{"M9223372036854775807", 1}}, "!member code number too large: no code follows M9223372036854775807"},
        {{{"M123456789012345678901234", 0}}, "!member code number too large: no code follows M9223372036854775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        // Each case starts from an empty members table.
        ASSERT_TRUE(db().exec("DELETE FROM members").ok());
        for (auto [code, active] : c.codes)
            ASSERT_TRUE(db().run("INSERT INTO members (member_code, name, is_active) VALUES (?, 'x', ?)",
                                 {std::string(code), int64_t(active)})
                            .ok());
        if (c.expect[0] == '!') {
            EXPECT_EQ(err("POST", "/api/members", nullptr, {{"name", "새"}}), c.expect.substr(1));
            // A refused create inserts nothing.
            EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM members").value(), int64_t(c.codes.size()));
        } else {
            // The member_code in the body is ignored, and the generated code is used instead.
            json r = ok("POST", "/api/members", nullptr, {{"name", "새"}, {"member_code", "M5555"}});
            EXPECT_EQ(r["member_code"], c.expect);
            EXPECT_EQ(r["message"], "Member created");
            EXPECT_EQ(stored(r["id"])["member_code"], c.expect);
        }
    }
}

TEST_F(Members, CreateStoresFieldsAndListShapesThem) {
    // The numeric phone is stored as text, registration_date goes into join_date, and the text
    // "77" is stored as integer 77. The birth date is not normalized.
    int64_t id = create({{"name", "김하나"},
                         {"phone", 1012345678},
                         {"birth_date", "1980-1-2"},
                         {"registration_date", "2020-05-01"},
                         {"family_head_id", "77"},
                         {"family_relation", "자녀"},
                         {"resident_number", "800102-1234567"},
                         {"notes", nullptr}});
    json r = stored(id);
    EXPECT_EQ(r["phone"], "1012345678");
    EXPECT_EQ(r["birth_date"], "1980-1-2");  // stored as sent
    EXPECT_EQ(r["join_date"], "2020-05-01");
    EXPECT_EQ(r["family_head_id"], 77);
    EXPECT_TRUE(r["notes"].is_null());
    EXPECT_TRUE(r["address"].is_null());
    EXPECT_EQ(r["is_active"], 1);

    // A NULL address is listed as empty text, and registration_date is read back from join_date.
    // No member 77 exists, so the head name is null and the count covers only this member.
    EXPECT_EQ(listed(id), json({{"id", id},
                                {"member_code", "M0001"},
                                {"name", "김하나"},
                                {"phone", "1012345678"},
                                {"address", ""},
                                {"family_count", 1},
                                {"family_head_id", 77},
                                {"family_head_name", nullptr},
                                {"family_relation", "자녀"},
                                {"birth_date", "1980-1-2"},
                                {"baptism_date", nullptr},
                                {"registration_date", "2020-05-01"},
                                {"notes", nullptr},
                                {"photo_path", nullptr},
                                {"resident_number", "800102-1234567"}}));

    // An empty body still creates a member, with empty text as the name.
    int64_t blank = create(json::object());
    EXPECT_EQ(stored(blank)["name"], "");
}

TEST_F(Members, FamiliesCountActiveMembersOnly) {
    int64_t h = create({{"name", "가장"}});
    int64_t sp = create({{"name", "배우자"}, {"family_head_id", h}});
    int64_t ch = create({{"name", "자녀"}, {"family_head_id", h}});
    int64_t self = create({{"name", "혼자"}});
    // The self-headed family is set after creation, because the id is only known then.
    ASSERT_TRUE(db().run("UPDATE members SET family_head_id=id WHERE id=?", {self}).ok());

    struct Want {
        int64_t id;
        int count;
        json head_name;
    };
    auto check = [&](const std::vector<Want>& wants) {
        for (const Want& w : wants) {
            SCOPED_TRACE(w.id);
            json m = listed(w.id);
            EXPECT_EQ(m["family_count"], w.count);
            EXPECT_EQ(m["family_head_name"], w.head_name);
        }
    };
    // The head and both members who point to it count 3. Only those pointing to a head get a head
    // name. A member heading itself counts 1 and shows its own name.
    check({{h, 3, nullptr}, {sp, 3, "가장"}, {ch, 3, "가장"}, {self, 1, "혼자"}});

    // List order is by name, byte order.
    std::vector<std::string> names;
    for (const json& m : ok("GET", "/api/members")) names.push_back(m["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"가장", "배우자", "자녀", "혼자"}));

    // Deleting an already deleted member succeeds again with the same message.
    EXPECT_EQ(ok("DELETE", "/api/members/" + std::to_string(h)), json({{"message", "Member deleted"}}));
    EXPECT_EQ(ok("DELETE", "/api/members/" + std::to_string(h))["message"], "Member deleted");
    EXPECT_TRUE(listed(h).is_null());
    // The inactive head drops out of the count and its name is no longer shown, though the
    // family_head_id link stays.
    check({{sp, 2, nullptr}, {ch, 2, nullptr}});
    EXPECT_EQ(listed(sp)["family_head_id"], h);
    json gone = stored(h);
    // Deletion only clears is_active and keeps the row and its code.
    EXPECT_EQ(gone["is_active"], 0);
    EXPECT_EQ(gone["member_code"], "M0001");
    // The code of a deleted member stays taken.
    EXPECT_EQ(ok("POST", "/api/members", nullptr, {{"name", "n"}})["member_code"], "M0005");
}

TEST_F(Members, UpdateKeepsOrClearsFields) {
    const json full = {{"name", "이름"},
                       {"phone", "010"},
                       {"address", "서울"},
                       {"birth_date", "1970-01-01"},
                       {"baptism_date", "1990-01-01"},
                       {"registration_date", "2000-01-01"},
                       {"notes", "메모"},
                       {"resident_number", "700101"},
                       {"family_head_id", 9},
                       {"family_relation", "배우자"}};
    struct Case {
        const char* key;  // body key
        json value;       // sent value; json() with absent = true means missing
        bool absent;
        const char* column;  // stored column
        json expect;
    };
    // Date and text fields keep their value on null or absence, and empty text clears them. A
    // number is stored as text, and a boolean is ignored. family_head_id and family_relation
    // become NULL when null, absent or, for the head id, not a number.
    const std::vector<Case> cases = {
        {"birth_date", nullptr, false, "birth_date", "1970-01-01"},
        {"birth_date", nullptr, true, "birth_date", "1970-01-01"},
        {"phone", "", false, "phone", ""},
        {"name", nullptr, false, "name", "이름"},
        {"name", "새이름", false, "name", "새이름"},
        {"registration_date", nullptr, true, "join_date", "2000-01-01"},
        {"registration_date", "2001-02-03", false, "join_date", "2001-02-03"},
        {"notes", 5, false, "notes", "5"},
        {"resident_number", true, false, "resident_number", "700101"},  // not text: kept
        {"family_head_id", nullptr, true, "family_head_id", nullptr},
        {"family_head_id", nullptr, false, "family_head_id", nullptr},
        {"family_head_id", "12", false, "family_head_id", 12},
        {"family_head_id", "x", false, "family_head_id", nullptr},
        {"family_relation", nullptr, true, "family_relation", nullptr},
    };
    int64_t id = create(full);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value.dump() + (c.absent ? " absent" : ""));
        // Each case first restores the full record, so it starts from the same known state.
        ASSERT_TRUE(ok("PUT", "/api/members/" + std::to_string(id), nullptr, full)["message"] == "Member updated");
        json body = full;
        // The key is removed before it is put back, so an absent case really leaves it out of the
        // body.
        body.erase(c.key);
        if (!c.absent) body[c.key] = c.value;
        ok("PUT", "/api/members/" + std::to_string(id), nullptr, body);
        EXPECT_EQ(stored(id)[c.column], c.expect);
    }
    // Code, activity and photo are untouched; a deleted member stays deleted.
    ASSERT_TRUE(db().run("UPDATE members SET photo_path='p', is_active=0 WHERE id=?", {id}).ok());
    json body = full;
    body["member_code"] = "X1";
    ok("PUT", "/api/members/" + std::to_string(id), nullptr, body);
    json r = stored(id);
    // The code in the body is ignored on update.
    EXPECT_EQ(r["member_code"], "M0001");
    EXPECT_EQ(r["photo_path"], "p");
    EXPECT_EQ(r["is_active"], 0);

    // An unknown id still reports success.
    EXPECT_EQ(ok("PUT", "/api/members/4040", nullptr, full)["message"], "Member updated");
}

TEST_F(Members, PhotoFileNames) {
    // The bytes are of the kind the name's extension says, when it says one.
    struct Case {
        const char* filename;
        const char* kind;
        const char* stored_name;
    };
    // Files are named member_<id>. A short ASCII extension from the last path part is kept with
    // its case, as in "member_1.PNG". An empty, overlong, spaced or non-ASCII extension, and any
    // name whose last part is a folder or "..", gives ".jpg".
    const std::vector<Case> cases = {
        {"face.PNG", "png", "member_1.PNG"},
        {"photo", "jpeg", "member_1.jpg"},
        {"face.jpeg", "jpeg", "member_1.jpeg"},
        {"archive.tar.gif", "gif", "member_1.gif"},
        {"face.", "jpeg", "member_1.jpg"},
        {".png", "png", "member_1.png"},
        {"face.toolongextension", "jpeg", "member_1.jpg"},
        {"face.jp g", "jpeg", "member_1.jpg"},
        {"face.한글", "jpeg", "member_1.jpg"},
        {"../../../../etc/passwd", "jpeg", "member_1.jpg"},
        {"..", "jpeg", "member_1.jpg"},
        {"../evil.webp", "webp", "member_1.webp"},
        {"..\\..\\windows\\x.bmp", "bmp", "member_1.bmp"},
        {"dir.png/photo", "jpeg", "member_1.jpg"},
        {"a.png/..", "jpeg", "member_1.jpg"},
        {"", "jpeg", "member_1.jpg"},
    };
    int64_t id = create({{"name", "사진"}});
    // The expected file names assume the first member gets id 1.
    ASSERT_EQ(id, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename);
        const std::string& bytes = sample_picture(c.kind).bytes;
        json r = ok("POST", photo_path(id), nullptr, nullptr, upload(c.filename, bytes));
        fs::path expect = root_ / "photos" / c.stored_name;
        EXPECT_EQ(r, json({{"photo_path", expect.string()}}));
        EXPECT_EQ(stored(id)["photo_path"], expect.string());
        // The written file holds exactly the uploaded bytes.
        EXPECT_EQ(slurp(expect), bytes);
        EXPECT_EQ(photo(id), bytes);
    }
    // Every upload landed inside the photos folder, old extensions left beside.
    size_t outside = 0;
    for (const auto& e : fs::recursive_directory_iterator(root_))
        if (e.is_regular_file() && e.path().parent_path() != root_ / "photos" &&
            e.path().filename().string().rfind("enhanced_parish_ledger.db", 0) != 0)
            ++outside;
    EXPECT_EQ(outside, 0u);
    EXPECT_TRUE(fs::exists(root_ / "photos" / "member_1.PNG"));
    // No member_1.jpg.part file is left beside the photos.
    EXPECT_FALSE(fs::exists(root_ / "photos" / "member_1.jpg.part"));
}

TEST_F(Members, PhotoReadDeleteAndErrors) {
    int64_t id = create({{"name", "a"}});
    std::string enoent = os_error_text(ENOENT);

    // A member with no stored path and an id with no member give the same error.
    EXPECT_EQ(err("GET", photo_path(id)), "photo not found");
    EXPECT_EQ(err("GET", photo_path(99)), "photo not found");
    EXPECT_EQ(err("POST", photo_path(id)), "No file");
    // An empty file array counts as no file.
    EXPECT_EQ(err("POST", photo_path(id), nullptr, nullptr, json::array()), "No file");
    json bad = json::array({{{"filename", "a.png"}, {"content_base64", "abc"}}});
    EXPECT_EQ(err("POST", photo_path(id), nullptr, nullptr, bad), base64_decode("abc").text());
    // A failed decode leaves photo_path unset.
    EXPECT_TRUE(stored(id)["photo_path"].is_null());
    EXPECT_EQ(ok("DELETE", photo_path(id)), json({{"message", "Photo deleted"}}));
    // Deleting a photo that does not exist, or one for an unknown member, still reports success.
    EXPECT_EQ(ok("DELETE", photo_path(99))["message"], "Photo deleted");

    // Upload for a member that does not exist still writes the file.
    EXPECT_EQ(ok("POST", photo_path(55), nullptr, nullptr, upload("x.png", sample_picture("png").bytes))["photo_path"],
              (root_ / "photos" / "member_55.png").string());

    // Round trip, removal outside the program, deletion.
    const std::string& jpeg = sample_picture("jpeg").bytes;
    std::string file = ok("POST", photo_path(id), nullptr, nullptr, upload("me.jpg", jpeg))["photo_path"];
    EXPECT_EQ(photo(id), jpeg);
    ASSERT_TRUE(db().run("UPDATE members SET is_active=0 WHERE id=?", {id}).ok());
    // The photo is still served after the member is deactivated.
    EXPECT_EQ(photo(id), jpeg);  // activity does not matter
    fs::remove(file);
    // With the file gone, the read returns the system's no-such-file text.
    EXPECT_EQ(err("GET", photo_path(id)), enoent);
    ok("POST", photo_path(id), nullptr, nullptr, upload("me.jpg", jpeg));
    EXPECT_EQ(ok("DELETE", photo_path(id))["message"], "Photo deleted");
    // Deleting removes the file on disk and clears photo_path.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(stored(id)["photo_path"].is_null());
    EXPECT_EQ(err("GET", photo_path(id)), "photo not found");
}

TEST_F(Members, StoredPhotoPathsOutsideThePhotosFolder) {
    int64_t id = create({{"name", "a"}});
    fs::create_directories(root_ / "photos");
    fs::path secret = root_ / "secret.txt";
    { std::ofstream(secret) << "keep me"; }
    // A link inside the photos folder that points at a file outside it.
    fs::create_symlink(secret, root_ / "photos" / "member_1.lnk");

    const std::vector<std::string> paths = {
        secret.string(),
        (root_ / "photos" / ".." / "secret.txt").string(),
        (root_ / "photos" / "member_1.lnk").string(),
        (root_ / "photos").string(),
        "",
        "relative/member_1.jpg",
    };
    // A path that is outside the folder, climbs out through "..", is a link, is the folder itself,
    // is empty or is relative fails to read with the no-such-file text. Delete still succeeds and
    // clears the column.
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        ASSERT_TRUE(db().run("UPDATE members SET photo_path=? WHERE id=?", {p, id}).ok());
        EXPECT_EQ(err("GET", photo_path(id)), os_error_text(ENOENT));
        EXPECT_EQ(ok("DELETE", photo_path(id))["message"], "Photo deleted");
        EXPECT_TRUE(stored(id)["photo_path"].is_null());
        // The link's target, the link and the folder are left in place.
        EXPECT_EQ(slurp(secret), "keep me");
        EXPECT_TRUE(fs::is_symlink(root_ / "photos" / "member_1.lnk"));
        EXPECT_TRUE(fs::is_directory(root_ / "photos"));
    }
}

}  // namespace
}  // namespace selvane::testing
