/*
 * Turns a request body into the column values of an offering and hands them, with the kDonation
 * descriptor, to the shared record writers add_record, update_record, delete_record and
 * post_cash_rows. donation_fields is the one hook the descriptor carries; it resolves the giver's
 * name first, and that name fills both the donor_name column and the record's second field.
 * Offerings are read back with a date range, an optional member and optional paging. The three
 * routes that list or count derive their range and member the same way through selection_of.
 */
#include "books/donations.h"

#include "api/fields.h"
#include "books/booked_record.h"
#include "store/dates.h"
#include "store/queries.h"
#include "store/tables.h"
#include "store/utf8.h"

namespace selvane {

namespace {

// The giver's name: a blank name with a member id takes the active member's name.
Result<std::string> donor_of(Db& db, const json& body) {
    // An absent donor_name counts as empty, so a body with only a member id still gets the
    // member's name.
    std::string donor = s(body, "donor_name").value_or("");
    auto member = i(body, "member_id");
    // A typed name always wins. A blank name with no member id stays blank. The lookup only
    // matches active members.
    if (is_blank(donor) && member)
        donor = TRY(db.one_text("SELECT name FROM members WHERE id=? AND is_active=1", {*member}));
    return donor;
}

// Wraps an optional text field of the body as a SQL value through sql_opt.
SqlValue opt_text(const json& body, const char* key) { return sql_opt(s(body, key)); }

// The values must follow kColumns position by position. The second field is the donor, the text
// that party_column "donor_name" names.
Result<RecordFields> donation_fields(Db& db, const json& body, const RecordInput& in) {
    std::string donor = TRY(donor_of(db, body));
    return RecordFields{{sql_opt(i(body, "member_id")), donor, in.account_id, in.amount, in.method,
                         opt_text(body, "worship_service"), opt_text(body, "memo")},
                        donor};
}

// Paired by position with the values donation_fields builds, so a new column needs an entry in
// both places.
constexpr const char* kColumns[] = {"member_id",      "donor_name",      "account_id", "amount",
                                    "payment_method", "worship_service", "memo"};

// An offering credits its income account; the counter account of the method is debited.
constexpr RecordKind kDonation{.book = kDonations,
                               .columns = kColumns,
                               .entry_type = "income",
                               .account_side = Side::credit,
                               .reference_type = "donation",
                               .party_column = "donor_name",
                               .title = "Donation income",
                               .not_found = "Donation not found",
                               .created = "Donation created",
                               .updated = "Donation updated",
                               .deleted = "Donation deleted",
                               .fields = donation_fields};

}  // namespace

// These four forward to the shared record functions. kDonation supplies the table, columns,
// journal side, reference type and messages.
Result<json> add_donation(Db& db, const json& body) { return add_record(db, kDonation, body); }

Result<json> update_donation(Db& db, int64_t id, const json& body) { return update_record(db, kDonation, id, body); }

Result<json> delete_donation(Db& db, int64_t id) { return delete_record(db, kDonation, id); }

Status post_donation_cash_rows(Db& db) { return post_cash_rows(db, kDonation); }

Result<json> donation_rows_limited(Db& db, const std::string& start, const std::string& end,
                                   std::optional<int64_t> member_id, std::optional<Paging> paging) {
    std::string sql =
        "SELECT d.id, d.donation_date, d.donor_name, d.amount, d.payment_method, d.worship_service, d.memo, "
        "a.account_name, a.account_code, d.member_id, d.account_id FROM donations d "
        "LEFT JOIN account_structure a ON d.account_id=a.id WHERE ";
    // Parameters follow the placeholders in order. The member id goes first because "d.member_id=?
    // AND" precedes the BETWEEN, so member 7 gives {7, start, end}.
    SqlParams params = member_id ? SqlParams{*member_id, start, end} : SqlParams{start, end};
    if (member_id) sql += "d.member_id=? AND ";
    sql += day_expr(kDonations, "d") + " BETWEEN ? AND ? " + book_order(kDonations, BookOrder::newest_first, "d");
    // LIMIT and OFFSET come last in the SQL, so their values are appended after the range.
    if (paging) {
        sql += " LIMIT ? OFFSET ?";
        params.insert(params.end(), {SqlValue(paging->limit), SqlValue(paging->offset)});
    }
    json rows = TRY(qs(db, sql, params));
    json out = json::array();
    for (const json& r : rows) {
        // booked_row fills the fields common to booked records; only the offering-specific ones
        // are set below.
        json row = booked_row(r, "donation_date");
        row["donor_name"] = text_or_null(r, "donor_name");
        row["member_id"] = value_or_null(r, "member_id");
        // member_name repeats the stored donor_name; it is not read from the members table.
        row["member_name"] = text_or_null(r, "donor_name");
        row["worship_service"] = value_or_null(r, "worship_service");
        out.push_back(std::move(row));
    }
    return out;
}

namespace {

// What the offering lists and their count select: the day range (by default
// 1 January of this year through today) and, when given, one member.
struct Selection {
    std::string start;
    std::string end;
    std::optional<int64_t> member_id;
};

Selection selection_of(const json& params) {
    auto [start, end] = date_range(params, start_year(), today_s());
    return {start, end, i(params, "member_id")};
}

Result<Reply> list(Ctx& c) {
    Selection sel = selection_of(c.params);
    return donation_rows_limited(c.db(), sel.start, sel.end, sel.member_id, list_paging(c.params));
}

Result<Reply> count(Ctx& c) {
    Selection sel = selection_of(c.params);
    RowFilter member;
    // The count applies the same member filter as the list, so a paged list and its count agree.
    // Without a member the filter stays empty.
    if (sel.member_id) member = {"member_id=?", {*sel.member_id}};
    return count_rows(c.db(), kDonations, sel.start, sel.end, member);
}

// The member of the path, whatever the parameters say; never paged.
Result<Reply> by_member(Ctx& c) {
    Selection sel = selection_of(c.params);
    // The path id replaces any member_id parameter. Passing no paging returns the whole range.
    sel.member_id = *c.id;
    return donation_rows_limited(c.db(), sel.start, sel.end, sel.member_id, std::nullopt);
}

}  // namespace

void bind_donation_routes(RouteBinder& r) {
    r.on("GET /api/donations", list);
    r.on("GET /api/donations/count", count);
    r.on("GET /api/donations/by-member/{id}", by_member);
    // Offers the active entry accounts of type "income" for choosing an offering's account.
    r.on("GET /api/donations/items", [](Ctx& c) -> Result<Reply> { return entry_accounts(c.db(), "income"); });
    r.on("POST /api/donations", [](Ctx& c) -> Result<Reply> { return add_donation(c.db(), c.body); });
    r.on("PUT /api/donations/{id}", [](Ctx& c) -> Result<Reply> { return update_donation(c.db(), *c.id, c.body); });
    r.on("DELETE /api/donations/{id}", [](Ctx& c) -> Result<Reply> { return delete_donation(c.db(), *c.id); });
}

}  // namespace selvane
