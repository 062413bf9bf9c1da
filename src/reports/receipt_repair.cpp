// The repair of stored receipt numbers that every opening of the books runs.
#include <vector>

#include "api/fields.h"
#include "reports/receipt_numbers.h"
#include "store/queries.h"

namespace selvane {

// Every stored receipt whose number does not begin with its tax year gets the
// year's next number, in (tax year, id) order so that the renumbered receipts
// of a year get consecutive serials. All of it is one transaction: a failure
// (such as a number already held by another receipt) leaves the file as it was.
Status repair_receipt_numbers(Db& db) {
    json rows = TRY(qs(db,
                       "SELECT id,tax_year,receipt_number FROM donation_receipts WHERE receipt_number IS NOT NULL "
                       "ORDER BY tax_year,id"));
    struct Pending {
        int64_t id, year;
    };
    std::vector<Pending> pending;
    for (const json& row : rows) {
        const int64_t id = i(row, "id").value_or(0);
        const int64_t year = i(row, "tax_year").value_or(0);
        if (id <= 0 || year <= 0) continue;
        if (s(row, "receipt_number").value_or("").rfind(receipt_prefix(year), 0) != 0) pending.push_back({id, year});
    }
    if (pending.empty()) return {};

    Transaction tx = TRY(Transaction::begin(db));
    for (const Pending& p : pending) {
        const std::string number = TRY(next_tax_receipt_number(db, p.year));
        TRY(db.run("UPDATE donation_receipts SET receipt_number=? WHERE id=?", {number, p.id}));
    }
    TRY_S(tx.commit());
    return {};
}

}  // namespace selvane
