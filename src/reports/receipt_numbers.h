// Donation receipt numbers "YYYY-NNNN": the tax year, a hyphen and the year's
// serial zero-padded to at least four digits. Numbers are never reused: every
// stored number of a year, void ones included, blocks its serial.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/db.h"
#include "store/status.h"

namespace selvane {

// "{year}-": what every number of the year begins with.
std::string receipt_prefix(int64_t year);

// "{year}-{serial:04}".
std::string format_receipt_number(int64_t year, int64_t serial);

// The year's next free number: one more than the largest serial (at least
// zero) among the year's stored numbers that begin with its prefix.
Result<std::string> next_tax_receipt_number(Db& db, int64_t year);

// `current` when it begins with the year's prefix; otherwise the receipt
// `id` is renumbered to the year's next number, which is returned.
Result<std::string> ensure_tax_receipt_year_number(Db& db, int64_t id, int64_t year, const std::string& current);

// A number typed by the user, for tax year `year`: nullopt for automatic
// numbering (blank), the normalised number, or the refusal text.
Result<std::optional<std::string>> normalize_typed_receipt_number(const std::string& typed, int64_t year);

// Gives every stored receipt whose number does not begin with its tax year
// the year's next number, in one transaction; part of every opening.
Status repair_receipt_numbers(Db& db);

}  // namespace selvane
