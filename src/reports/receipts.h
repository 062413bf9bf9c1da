// The register of annual donation receipts: the number a member's receipt
// would get, the member's deductible total of a year, and saving a receipt.
#pragma once

#include <nlohmann/json.hpp>

#include "api/route.h"
#include "store/db.h"
#include "store/status.h"

namespace selvane {

// TaxReceiptNextSerial for `year` and, when given, `member_id`: the member's
// live receipt number (renumbered first when it lacks the year), else the
// year's next free number. Reserves nothing.
Result<nlohmann::json> tax_receipt_next(Db& db, const nlohmann::json& params);

// TaxReceiptSummary: count and sum of the member's deductible offerings of
// the calendar year.
Result<nlohmann::json> tax_receipt_summary(Db& db, const nlohmann::json& params);

// Re-issues the member's live receipt of the tax year, else creates one, in
// one transaction. TaxReceiptSaveResult.
Result<nlohmann::json> tax_receipt_save(Db& db, const nlohmann::json& body);

void bind_receipt_routes(RouteBinder& r);

}  // namespace selvane
