#include "books/donations.h"

#include "books/cashbook.h"
#include "books/payment.h"
#include "books/posting.h"
#include "books/text.h"
#include "store/values.h"

namespace selvane {

namespace {

// The fields of a save request that are read before the transaction opens.
struct DonationInput {
    std::string day;
    int64_t account_id = 0;
    double amount = 0;
    std::string method;
};

Result<DonationInput> read_input(const json& body, bool amount_required) {
    DonationInput in;
    in.day = TRY(required_date(body, "donation_date", "date"));
    auto account = i(body, "account_id");
    if (!account) account = i(body, "item_id");
    if (!account) return fail("account_id required");
    in.account_id = *account;
    Amount amount = read_amount(body, "amount");
    if (!amount.present && amount_required) return fail("amount required");
    if (!positive_amount(amount.value)) return fail("amount must be greater than 0");
    in.amount = amount.value;
    in.method = pay(s(body, "payment_method"));
    return in;
}

// The giver's name: a blank name with a member id takes the active member's name.
Result<std::string> donor_of(Db& db, const json& body) {
    std::string donor = s(body, "donor_name").value_or("");
    auto member = i(body, "member_id");
    if (is_blank(donor) && member)
        donor = TRY(db.one_text("SELECT name FROM members WHERE id=? AND is_active=1", {*member}));
    return donor;
}

Result<Posting> posting_for(Db& db, const DonationInput& in, const std::string& donor) {
    Posting p;
    p.record_table = "donations";
    p.entry_type = "income";
    p.reference_type = "donation";
    p.journal_description = "Donation income - " + donor;
    int64_t counter = TRY(settlement(db, in.method, "income"));
    p.debit_line = {{"account_id", counter}, {"debit_amount", in.amount}};
    p.credit_line = {{"account_id", in.account_id}, {"credit_amount", in.amount}};
    p.cash.date = in.day;
    p.cash.type = "income";
    p.cash.description = "Donation income(" + in.method + ") - " + donor;
    p.cash.income = in.amount;
    p.cash.expense = 0;
    return p;
}

SqlValue opt_text(const json& body, const char* key) { return sql_opt(s(body, key)); }

}  // namespace

Result<json> add_donation(Db& db, const json& body) {
    DonationInput in = TRY(read_input(body, false));
    Transaction tx = TRY(Transaction::begin(db));
    TRY_S(ensure_account(db, in.account_id, "income"));
    std::string donor = TRY(donor_of(db, body));
    Posting p = TRY(posting_for(db, in, donor));
    int64_t journal_id = TRY(write_entry(db, p));
    TRY(db.run("INSERT INTO donations (donation_date, member_id, donor_name, account_id, amount, payment_method, "
               "worship_service, memo, journal_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {in.day, sql_opt(i(body, "member_id")), donor, in.account_id, in.amount, in.method,
                opt_text(body, "worship_service"), opt_text(body, "memo"), journal_id}));
    int64_t id = db.last_insert_rowid();
    TRY_S(link_and_cash(db, p, journal_id, id));
    TRY_S(tx.commit());
    return json{{"id", id}, {"message", "Donation created"}};
}

Result<json> update_donation(Db& db, int64_t id, const json& body) {
    Transaction tx = TRY(Transaction::begin(db));
    StoredRecord old = TRY(stored_record(db, "donations", "donation_date", id, "Donation not found"));
    DonationInput in = TRY(read_input(body, true));
    TRY_S(ensure_account(db, in.account_id, "income"));
    std::string donor = TRY(donor_of(db, body));
    TRY(db.run("UPDATE donations SET donation_date=?, member_id=?, donor_name=?, account_id=?, amount=?, "
               "payment_method=?, worship_service=?, memo=? WHERE id=?",
               {in.day, sql_opt(i(body, "member_id")), donor, in.account_id, in.amount, in.method,
                opt_text(body, "worship_service"), opt_text(body, "memo"), id}));
    TRY_S(delete_cash_rows(db, "donation", id));
    Posting p = TRY(posting_for(db, in, donor));
    TRY_S(repost(db, p, old.journal_id, id));
    TRY_S(recalc_cash_from(db, earlier_day(old.day, in.day)));
    TRY_S(tx.commit());
    return json{{"id", id}, {"message", "Donation updated"}};
}

Result<json> delete_donation(Db& db, int64_t id) {
    Transaction tx = TRY(Transaction::begin(db));
    StoredRecord old = TRY(stored_record(db, "donations", "donation_date", id, "Donation not found"));
    TRY_S(delete_cash_rows(db, "donation", id));
    TRY(db.run("DELETE FROM donations WHERE id=?", {id}));
    if (old.journal_id) TRY_S(delete_entry(db, *old.journal_id));
    TRY_S(recalc_cash_from(db, recalc_day(old.day)));
    TRY_S(tx.commit());
    return json{{"message", "Donation deleted"}};
}

Result<json> donation_rows_limited(Db& db, const std::string& start, const std::string& end,
                                   std::optional<int64_t> member_id, std::optional<Paging> paging) {
    std::string sql =
        "SELECT d.id, d.donation_date, d.donor_name, d.amount, d.payment_method, d.worship_service, d.memo, "
        "a.account_name, a.account_code, d.member_id, d.account_id FROM donations d "
        "LEFT JOIN account_structure a ON d.account_id=a.id WHERE ";
    SqlParams params = member_id ? SqlParams{*member_id, start, end} : SqlParams{start, end};
    if (member_id) sql += "d.member_id=? AND ";
    sql += "substr(d.donation_date,1,10) BETWEEN ? AND ? ORDER BY substr(d.donation_date,1,10) DESC, d.id DESC";
    if (paging) {
        sql += " LIMIT ? OFFSET ?";
        params.insert(params.end(), {SqlValue(paging->limit), SqlValue(paging->offset)});
    }
    json rows = TRY(qs(db, sql, params));
    json out = json::array();
    for (const json& r : rows) {
        out.push_back({{"account_code", text_or_null(r, "account_code")},
                       {"account_id", value_or_null(r, "account_id")},
                       {"account_name", text_or_null(r, "account_name")},
                       {"amount", number_or_zero(r, "amount")},
                       {"date", text_or_null(r, "donation_date")},
                       {"donation_date", text_or_null(r, "donation_date")},
                       {"donor_name", text_or_null(r, "donor_name")},
                       {"id", value_or_null(r, "id")},
                       {"item_name", text_or_null(r, "account_name")},
                       {"member_id", value_or_null(r, "member_id")},
                       {"member_name", text_or_null(r, "donor_name")},
                       {"memo", text_or_null(r, "memo")},
                       {"payment_method", method_or_cash(r)},
                       {"worship_service", value_or_null(r, "worship_service")}});
    }
    return out;
}

namespace {

Result<Reply> list(Ctx& c) {
    auto [start, end] = date_range(c.params, start_year(), today_s());
    auto [limit, offset] = list_limit(c.params);
    std::optional<Paging> paging;
    if (limit) paging = Paging{*limit, offset};
    return donation_rows_limited(c.db(), start, end, i(c.params, "member_id"), paging);
}

Result<Reply> by_member(Ctx& c) {
    auto [start, end] = date_range(c.params, start_year(), today_s());
    return donation_rows_limited(c.db(), start, end, *c.id, std::nullopt);
}

}  // namespace

void bind_donation_routes(RouteBinder& r) {
    r.on("GET /api/donations", list);
    r.on("GET /api/donations/by-member/{id}", by_member);
    r.on("GET /api/donations/items", [](Ctx& c) -> Result<Reply> { return entry_accounts(c.db(), "income"); });
    r.on("POST /api/donations", [](Ctx& c) -> Result<Reply> { return add_donation(c.db(), c.body); });
    r.on("PUT /api/donations/{id}", [](Ctx& c) -> Result<Reply> { return update_donation(c.db(), *c.id, c.body); });
    r.on("DELETE /api/donations/{id}", [](Ctx& c) -> Result<Reply> { return delete_donation(c.db(), *c.id); });
}

}  // namespace selvane
