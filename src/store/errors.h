// The one place where failures of parsing, the operating system and writes
// that changed nothing become their display texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "store/status.h"

namespace selvane {

// Strict signed 64-bit decimal: one optional sign, then ASCII digits only.
Result<int64_t> parse_i64(std::string_view text);

// "<system message> (os error N)" for an errno value.
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& ec);
inline Error os_error(int code) { return Error{os_error_text(code)}; }
inline Error os_error(const std::error_code& ec) { return Error{os_error_text(ec)}; }

// "no row was written to <table>": a write the database turned into nothing
// (a trigger that skipped or undid it).
inline Error no_row_written(std::string_view table) { return Error{"no row was written to " + std::string(table)}; }

// The answer to a request that the live books cannot serve because the
// engine finds them damaged: its own text means nothing to the staff, and
// restoring a backup is the way back.
extern const char kDamagedBooks[];
inline Error damaged_books() { return Error{kDamagedBooks}; }

// The answer to a write that the engine refuses because it can use the books
// only for reading (the file, its folder or one of its side files without
// write permission, or a disk that takes no write): its own text names no
// cause the staff can act on. Every such refusal of the engine is given as
// this text (Db, the one door to the engine).
extern const std::string kUnwritableBooks;
inline Error unwritable_books() { return Error{kUnwritableBooks}; }

}  // namespace selvane
