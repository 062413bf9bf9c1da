// Files that the page uploads (member photos, the church seal): how their
// stored names are made, and reading and removing them only inside the
// folder they belong to.
#pragma once

#include <filesystem>
#include <string>

#include "api/route.h"
#include "store/status.h"

namespace selvane {

// The extension for a stored upload: the text after the last dot of the name's
// last path component when it is 1 to 10 ASCII letters or digits (case kept),
// else the default. Nothing else of the uploaded name is used.
std::string upload_ext(const std::string& filename, const std::string& default_ext);

// Decodes the upload and, when it is a picture the window draws, creates the
// folder and writes it as <stem>.<ext> in the folder, replacing a file of that
// name; <ext> is the upload's extension (or the default) unless it names
// another kind of picture than the bytes hold. Returns the full path written.
// Bytes of any other kind are refused with kNotAPicture and nothing is written.
Result<std::string> save_upload(const std::filesystem::path& dir, const std::string& stem, const UploadFile& file,
                                const std::string& default_ext);

// Reads a stored file. A path outside the folder counts as a missing file.
// A picture's content type comes from picture_content_type (pictures.h).
Result<std::string> read_stored(const std::filesystem::path& dir, const std::string& stored_path);

// Removes a stored file when it lies inside the folder; failures are ignored.
void remove_stored(const std::filesystem::path& dir, const std::string& stored_path);

}  // namespace selvane
