/*
 * Totals one dated book over an inclusive day range with a single aggregate query; COALESCE makes
 * an empty range sum to 0, and a missing row or value leaves the zero defaults of RangeTotals.
 */
#include "reports/book_sums.h"

#include "api/fields.h"
#include "store/queries.h"

namespace selvane {

Result<RangeTotals> range_totals(Db& db, const DatedTable& book, const std::string& start, const std::string& end) {
    json rows = TRY(qs(db,
                       std::string("SELECT COALESCE(SUM(amount),0) amount, COUNT(*) cnt FROM ") + book.table +
                           " WHERE " + day_expr(book) + " BETWEEN ? AND ?",
                       {start, end}));
    RangeTotals t;
    if (!rows.empty()) {
        t.amount = f(rows[0], "amount").value_or(0);
        t.count = i(rows[0], "cnt").value_or(0);
    }
    return t;
}

}  // namespace selvane
