#include "store/schema.h"

namespace selvane {

// Filled in with the receipt numbering.
Status repair_receipt_numbers(Db&) { return {}; }

}  // namespace selvane
