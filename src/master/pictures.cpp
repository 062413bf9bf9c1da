/*
 * Tells a picture's kind from its leading bytes and picks the extension and content type it is
 * stored and served under. picture_kind checks fixed signatures in a set order and returns a
 * pointer to one of five file-scope constant kinds, or null. picture_ext and picture_content_type
 * build on that result, so the pointers stay valid for the program's life.
 */
#include "master/pictures.h"

#include <cstdint>

namespace selvane {

const char kNotAPicture[] = "화면에 표시할 수 없는 파일입니다. PNG, JPEG, GIF, WebP, BMP 그림 파일만 올릴 수 있습니다.";

namespace {

const PictureKind kPng{"image/png", {"png"}};
const PictureKind kJpeg{"image/jpeg", {"jpg", "jpeg", "jpe", "jfif"}};
const PictureKind kGif{"image/gif", {"gif"}};
const PictureKind kWebp{"image/webp", {"webp"}};
const PictureKind kBmp{"image/bmp", {"bmp", "dib"}};

bool starts(std::string_view bytes, std::string_view with) { return bytes.substr(0, with.size()) == with; }

// Reads four bytes at `at` as a little-endian unsigned number, e.g. bytes 28 00 00 00 give 40; the
// caller must guarantee at + 4 bytes exist, as is_bmp does by requiring 18 bytes before reading at
// 14.
uint32_t le32(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// "BM" alone begins many a text: a bitmap also carries, after its 14-byte
// file header, the size of one of the known information headers.
bool is_bmp(std::string_view bytes) {
    if (!starts(bytes, "BM") || bytes.size() < 18) return false;
    switch (le32(bytes, 14)) {
        case 12:
        case 40:
        case 52:
        case 56:
        case 64:
        case 108:
        case 124:
            return true;
        default:
            return false;
    }
}

// ASCII-only lowering, so extension matching never depends on the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

const PictureKind* picture_kind(std::string_view bytes) {
    if (starts(bytes, "\x89PNG\r\n\x1a\n")) return &kPng;
    if (starts(bytes, "\xff\xd8\xff")) return &kJpeg;
    if (starts(bytes, "GIF87a") || starts(bytes, "GIF89a")) return &kGif;
    // Requiring 12 bytes keeps a short file from being judged on a partial "WEBP" tag at offset 8.
    if (bytes.size() >= 12 && starts(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") return &kWebp;
    if (is_bmp(bytes)) return &kBmp;
    return nullptr;
}

std::string picture_ext(const std::string& named_ext, const PictureKind& kind) {
    // The upload's own extension wins when it names this kind, e.g. "JPEG" on JPEG bytes is kept
    // as "JPEG".
    for (std::string_view ext : kind.exts)
        if (same_ascii(named_ext, ext)) return named_ext;
    // No name of the kind matched, e.g. "txt" on PNG bytes, so the kind's first name "png" is
    // used.
    return std::string(kind.exts.front());
}

std::string picture_content_type(std::string_view bytes) {
    const PictureKind* kind = picture_kind(bytes);
    return kind ? kind->content_type : "image/*";
}

}  // namespace selvane
