// The kinds of picture the window draws (a member's photo, the church seal),
// told by the bytes of the file, never by its name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace selvane {

struct PictureKind {
    const char* content_type;            // what the read routes reply it as
    std::vector<std::string_view> exts;  // the names of the kind's files; the first is what a stored file of
                                         // this kind is named when its own name says otherwise
};

// The kind of picture the bytes hold (PNG, JPEG, GIF, WebP or BMP), or none.
const PictureKind* picture_kind(std::string_view bytes);

// The extension under which a picture of the kind is stored: the one its
// name gave (case kept) when it names that kind, else the kind's own.
std::string picture_ext(const std::string& named_ext, const PictureKind& kind);

// The content type of stored bytes: the picture's own, or "image/*" for a file
// of no kind the window draws (one stored before uploads were told apart).
std::string picture_content_type(std::string_view bytes);

// The refusal of an upload whose bytes are no picture the window draws.
extern const char kNotAPicture[];

}  // namespace selvane
