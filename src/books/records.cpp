/*
 * Shared read helpers for offering and expense records. They return the stored day and journal
 * entry of one record, list the active leaf accounts offered for entry, and check that an account
 * id is active and of a given type. booked_row reshapes list-query rows using the field helpers,
 * which turn missing or mistyped fields into null, 0 or "cash" instead of failing.
 */
#include "books/records.h"

#include "api/fields.h"
#include "store/dates.h"
#include "store/queries.h"

namespace selvane {

Result<StoredRecord> stored_record(Db& db, const DatedTable& t, int64_t id, const char* not_found) {
    // The table and column names come from the DatedTable and are joined into the SQL text; only
    // the id is bound.
    Stmt st = TRY(db.prepare(std::string("SELECT ") + t.date_column + ", journal_id FROM " + t.table + " WHERE id=?"));
    TRY_S(st.bind({id}));
    if (!TRY(st.step())) return fail(not_found);
    // A NULL date reads as today, and a NULL journal_id stays absent.
    return StoredRecord{st.opt_text(0).value_or(today_s()), st.opt_i64(1)};
}

Result<json> entry_accounts(Db& db, const char* account_type) {
    // A leaf is an active account with no active child, so an account whose children are all
    // inactive is offered too.
    json rows = TRY(qs(db,
                       "SELECT a.id, a.account_name, a.account_code FROM account_structure a "
                       "WHERE a.account_type=? AND a.is_active=1 AND NOT EXISTS ("
                       "SELECT 1 FROM account_structure c WHERE c.parent_id=a.id AND c.is_active=1) "
                       "ORDER BY a.account_code",
                       {std::string(account_type)}));
    json out = json::array();
    for (const json& r : rows)
        out.push_back({{"id", value_or_null(r, "id")},
                       {"name", value_or_null(r, "account_name")},
                       {"code", value_or_null(r, "account_code")}});
    return out;
}

Status ensure_account(Db& db, int64_t account_id, const char* account_type) {
    int64_t ok =
        TRY(db.one_i64("SELECT EXISTS(SELECT 1 FROM account_structure WHERE id=? AND account_type=? AND is_active=1)",
                       {account_id, std::string(account_type)}));
    // EXISTS yields 0 or 1, so a nonzero value means the account passed all three tests.
    if (ok) return {};
    return fail(std::string("invalid or inactive ") + account_type + " account_id: " + std::to_string(account_id));
}

json value_or_null(const json& row, const char* key) {
    auto it = row.find(key);
    return it == row.end() ? json(nullptr) : *it;
}

json text_or_null(const json& row, const char* key) {
    json v = value_or_null(row, key);
    return v.is_string() ? v : json(nullptr);
}

json number_or_zero(const json& row, const char* key) {
    json v = value_or_null(row, key);
    // Integers come out as doubles, so 5 becomes 5.0; a text such as "5" becomes 0.
    return v.is_number() ? json(v.get<double>()) : json(0.0);
}

json method_or_cash(const json& row) {
    json v = text_or_null(row, "payment_method");
    return v.is_null() ? json("cash") : v;
}

json booked_row(const json& row, const char* date_column) {
    return {{"account_code", text_or_null(row, "account_code")},
            {"account_id", value_or_null(row, "account_id")},
            {"account_name", text_or_null(row, "account_name")},
            {"amount", number_or_zero(row, "amount")},
            {"date", text_or_null(row, date_column)},
            {date_column, text_or_null(row, date_column)},
            {"id", value_or_null(row, "id")},
            {"item_name", text_or_null(row, "account_name")},
            {"memo", text_or_null(row, "memo")},
            {"payment_method", method_or_cash(row)}};
}

std::optional<Paging> list_paging(const json& params) {
    auto [limit, offset] = list_limit(params);
    // Without a limit the list is not paged, and any offset is dropped.
    if (!limit) return std::nullopt;
    return Paging{*limit, offset};
}

}  // namespace selvane
