// The pictures that the page uploads, a member's photo and the church seal:
// only bytes the window can draw are stored, told by their content whatever
// their name, and they are read back as what they are.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "store/base64.h"
#include "store/settings.h"
#include "support/app_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

const char kRefusal[] = "화면에 표시할 수 없는 파일입니다. PNG, JPEG, GIF, WebP, BMP 그림 파일만 올릴 수 있습니다.";

json upload(const std::string& name, const std::string& bytes) {
    return json::array({{{"filename", name}, {"content_base64", base64_encode(bytes)}}});
}

// One of the two routes that store an uploaded picture.
struct PictureRoute {
    const char* name;
    const char* path;    // POST stores, GET reads
    const char* folder;  // under the data root
    const char* stem;    // of the stored file's name
    const char* key;     // of the stored path in the upload's reply
};
const PictureRoute kRoutes[] = {
    {"seal", "/api/settings/church-seal", "seals", "church_seal", "path"},
    {"photo", "/api/members/1/photo", "photos", "member_1", "photo_path"},
};

class Pictures : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_EQ(ok("POST", "/api/members", nullptr, {{"name", "사진"}})["id"], 1);
    }
    // The path the route's picture is stored under, "" when none is.
    std::string stored_path(const PictureRoute& r) {
        if (std::string(r.name) == "seal") return get_setting(db(), "seal_image_path").value().value_or("");
        auto p = db().opt_text("SELECT photo_path FROM members WHERE id=1", {});
        return p.ok() && p.value() ? *p.value() : "";
    }
    std::vector<std::string> files_in(const PictureRoute& r) {
        std::vector<std::string> names;
        if (fs::exists(root_ / r.folder))
            for (const auto& e : fs::directory_iterator(root_ / r.folder)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Pictures, ContentThatTheWindowCannotDrawIsRefusedAndNothingIsStored) {
    struct Case {
        const char* what;
        const char* filename;
        std::string bytes;
    };
    const std::string svg =
        R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><circle r="4"/></svg>)";
    const std::vector<Case> cases = {
        {"SVG", "seal.svg", svg},
        {"SVG named as a PNG", "seal.png", svg},
        {"HTML", "seal.html", "<!DOCTYPE html><html><body><img src=x onerror=alert(1)></body></html>"},
        {"text renamed", "seal.png", "교회 도장 설명\n"},
        {"text beginning as a bitmap does", "seal.bmp", "BM 도장 목록: 대표 도장, 회계 도장\n"},
        {"sound in the WebP's wrapper", "seal.webp", std::string("RIFF\x24\0\0\0WAVEfmt ", 16)},
        {"PNG signature cut short", "seal.png", "\x89PNG\r\n"},
        {"JPEG signature cut short", "seal.jpg", "\xff\xd8"},
        {"GIF without its version", "seal.gif", "GIF8"},
        {"empty file", "seal.png", ""},
    };
    const SamplePicture& png = sample_picture("png");
    for (const PictureRoute& r : kRoutes) {
        SCOPED_TRACE(r.name);
        // Nothing stored yet: a refusal creates not even the folder.
        EXPECT_EQ(err("POST", r.path, nullptr, nullptr, upload("seal.svg", svg)), kRefusal);
        EXPECT_FALSE(fs::exists(root_ / r.folder));
        EXPECT_EQ(stored_path(r), "");

        // A picture stored before stays, and stays the one that is read.
        std::string kept = ok("POST", r.path, nullptr, nullptr, upload("first.png", png.bytes))[r.key];
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(err("POST", r.path, nullptr, nullptr, upload(c.filename, c.bytes)), kRefusal);
            EXPECT_EQ(files_in(r), std::vector<std::string>{std::string(r.stem) + ".png"});
            EXPECT_EQ(stored_path(r), kept);
            json env = envelope("GET", r.path);
            EXPECT_EQ(env["content_type"], "image/png");
            EXPECT_EQ(base64_decode(env.value("binary_base64", "")).value(), png.bytes);
        }
    }
}

TEST_F(Pictures, EachKindIsStoredUnderANameOfItsKindAndReadAsItself) {
    struct Case {
        const char* kind;
        const char* filename;
        const char* seal_name;   // stored name of the seal
        const char* photo_name;  // stored name of the photo
    };
    const std::vector<Case> cases = {
        {"png", "seal.png", "church_seal.png", "member_1.png"},
        {"jpeg", "seal.JPG", "church_seal.JPG", "member_1.JPG"},
        {"jpeg", "scan.jpeg", "church_seal.jpeg", "member_1.jpeg"},
        {"gif", "seal.gif", "church_seal.gif", "member_1.gif"},
        {"webp", "seal.webp", "church_seal.webp", "member_1.webp"},
        {"bmp", "seal.BMP", "church_seal.BMP", "member_1.BMP"},
        // Without an extension: the default, unless the bytes are of another kind.
        {"png", "stamp", "church_seal.png", "member_1.png"},
        {"jpeg", "stamp", "church_seal.jpg", "member_1.jpg"},
        // A name of another kind than the bytes: the kind's own.
        {"png", "seal.svg", "church_seal.png", "member_1.png"},
        {"jpeg", "seal.png", "church_seal.jpg", "member_1.jpg"},
        {"gif", "seal.txt", "church_seal.gif", "member_1.gif"},
    };
    for (const PictureRoute& r : kRoutes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.name) + " " + c.kind + " " + c.filename);
            const SamplePicture& picture = sample_picture(c.kind);
            fs::path expect = root_ / r.folder / (std::string(r.name) == "seal" ? c.seal_name : c.photo_name);
            json reply = ok("POST", r.path, nullptr, nullptr, upload(c.filename, picture.bytes));
            EXPECT_EQ(reply, json({{r.key, expect.string()}}));
            EXPECT_EQ(stored_path(r), expect.string());
            json env = envelope("GET", r.path);
            EXPECT_EQ(env["content_type"], picture.content_type);
            EXPECT_EQ(base64_decode(env.value("binary_base64", "")).value(), picture.bytes);
        }
    }
}

TEST_F(Pictures, AFileStoredBeforeUploadsWereToldApartIsStillReadAsAnImage) {
    // An SVG seal kept from an earlier version: read as before, with the
    // unspecific type, rather than refused.
    fs::create_directories(root_ / "seals");
    fs::path old = root_ / "seals" / "church_seal.svg";
    std::ofstream(old) << "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    ASSERT_TRUE(set_setting(db(), "seal_image_path", old.string()).ok());
    json env = envelope("GET", "/api/settings/church-seal");
    EXPECT_EQ(env["content_type"], "image/*");
}

}  // namespace
}  // namespace selvane::testing
