// The count routes of the offering, expense and cash-book lists.
#include "books/record_counts.h"

#include "api/fields.h"
#include "store/dates.h"
#include "store/queries.h"

namespace selvane {

void bind_record_count_routes(RouteBinder& r) {
    r.on("GET /api/donations/count", [](Ctx& c) -> Result<Reply> {
        // Offering and expense counts get start_year() to today as their default span; the
        // cash-book count gets month_start() instead.
        auto [start, end] = date_range(c.params, start_year(), today_s());
        RowFilter member;
        // Without a member_id the filter stays empty, and every offering in the range is counted.
        if (auto id = i(c.params, "member_id")) member = {"member_id=?", {*id}};
        return count_rows(c.db(), "donations", "donation_date", start, end, member);
    });
    r.on("GET /api/expenses/count", [](Ctx& c) -> Result<Reply> {
        auto [start, end] = date_range(c.params, start_year(), today_s());
        return count_rows(c.db(), "expenses", "expense_date", start, end);
    });
    r.on("GET /api/cashbook/count", [](Ctx& c) -> Result<Reply> {
        auto [start, end] = date_range(c.params, month_start(), today_s());
        return count_rows(c.db(), "cash_book", "transaction_date", start, end);
    });
}

}  // namespace selvane
