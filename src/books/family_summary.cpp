/*
 * Totals the offerings of a date range per family and account in one grouped query. It then folds
 * the rows into one object per family, holding its per-account lines, amount total and offering
 * count. A family is named by the head of the member's family, else the member, else the typed
 * donor name, else a fixed text. Families come out in the sort order of a std::map keyed by that
 * name.
 */
#include "books/family_summary.h"

#include <map>

#include "api/fields.h"
#include "books/records.h"
#include "store/dates.h"
#include "store/queries.h"
#include "store/tables.h"

namespace selvane {

Result<json> member_summary(Db& db, const json& params) {
    auto [start, end] = date_range(params, start_year(), today_s());
    // LEFT JOINs keep offerings without a member or account. COALESCE takes the head's name only
    // when the member row exists and its family_head_id matches a member. Neither join filters on
    // is_active.
    json rows = TRY(qs(db,
                       "SELECT COALESCE(h.name, m.name, d.donor_name, '익명') AS family_name, "
                       "a.account_name AS account_name, SUM(d.amount) AS total, COUNT(d.id) AS cnt "
                       "FROM donations d LEFT JOIN members m ON d.member_id = m.id "
                       "LEFT JOIN members h ON m.family_head_id = h.id "
                       "LEFT JOIN account_structure a ON d.account_id = a.id "
                       "WHERE " +
                           day_expr(kDonations, "d") +
                           " BETWEEN ? AND ? "
                           "GROUP BY family_name, a.account_name ORDER BY family_name, a.account_name",
                       {start, end}));
    // The map, not the SQL ORDER BY, fixes the output order: byte order of the UTF-8 names.
    std::map<std::string, json> families;
    for (const json& r : rows) {
        json name = value_or_null(r, "family_name");
        std::string family = name.is_string() ? name.get<std::string>() : "Unknown";
        // The first row of a family creates its object with zero totals; later rows only add to
        // it.
        auto [it, fresh] = families.try_emplace(family);
        json& fam = it->second;
        if (fresh)
            fam = {{"family_name", family}, {"donations", json::array()}, {"total_amount", 0.0}, {"donation_count", 0}};
        json account = value_or_null(r, "account_name");
        json total_v = value_or_null(r, "total"), count_v = value_or_null(r, "cnt");
        // Rows (F, A, 100, 2) and (F, B, 50, 1) give F two donation lines, a total_amount of 150
        // and a donation_count of 3.
        double total = total_v.is_number() ? total_v.get<double>() : 0.0;
        int64_t count = count_v.is_number_integer() ? count_v.get<int64_t>() : 0;
        fam["donations"].push_back(
            {{"account_name", account.is_string() ? account : json("")}, {"total", total}, {"count", count}});
        fam["total_amount"] = fam["total_amount"].get<double>() + total;
        fam["donation_count"] = fam["donation_count"].get<int64_t>() + count;
    }
    json out = json::array();
    for (auto& [_, fam] : families) out.push_back(std::move(fam));
    return out;
}

void bind_family_summary_routes(RouteBinder& r) {
    r.on("GET /api/donations/member-summary", [](Ctx& c) -> Result<Reply> { return member_summary(c.db(), c.params); });
}

}  // namespace selvane
