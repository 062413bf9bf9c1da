/*
 * Builds the column values of an expense from a request body and hands them, with the kExpense
 * descriptor, to the shared record writers, like the offering module does. Two rules derive its
 * texts: the payee comes from vendor_name or department, and the description comes from
 * description, memo or the payee. The description is both a column and the record's second field,
 * matching party_column "description". Unlike offerings, building the fields never touches the
 * database. Expenses are read back by date range with optional paging.
 */
#include "books/expenses.h"

#include "api/fields.h"
#include "books/booked_record.h"
#include "store/dates.h"
#include "store/queries.h"
#include "store/tables.h"

namespace selvane {

namespace {

// The payee: vendor_name when present (even empty), else department, else "".
std::string vendor_of(const json& body) {
    // Because s yields a present empty string, {"vendor_name": "", "department": "Youth"} gives
    // "", not "Youth".
    if (auto v = s(body, "vendor_name")) return *v;
    return s(body, "department").value_or("");
}

// The description: a non-empty description; an empty one gives the payee; an
// absent one gives a non-empty memo, else the payee.
std::string description_of(const json& body, const std::string& vendor) {
    // {"description": "", "vendor_name": "A"} gives "A". With no description, {"memo": "Snacks"}
    // gives "Snacks", and {"memo": ""} falls back to the payee.
    if (auto d = s(body, "description")) return d->empty() ? vendor : *d;
    if (auto m = s(body, "memo"); m && !m->empty()) return *m;
    return vendor;
}

// The database parameter goes unused because no value is looked up.
Result<RecordFields> expense_fields(Db&, const json& body, const RecordInput& in) {
    std::string vendor = vendor_of(body);
    std::string description = description_of(body, vendor);
    return RecordFields{{in.account_id, in.amount, vendor, description, in.method, sql_opt(s(body, "memo"))},
                        description};
}

// Paired by position with the values expense_fields builds.
constexpr const char* kColumns[] = {"account_id", "amount", "vendor_name", "description", "payment_method", "memo"};

// An expense debits its expense account; the counter account of the method is credited.
constexpr RecordKind kExpense{.book = kExpenses,
                              .columns = kColumns,
                              .entry_type = "expense",
                              .account_side = Side::debit,
                              .reference_type = "expense",
                              .party_column = "description",
                              .title = "Expense",
                              .not_found = "Expense not found",
                              .created = "Expense created",
                              .updated = "Expense updated",
                              .deleted = "Expense deleted",
                              .fields = expense_fields};

}  // namespace

Result<json> add_expense(Db& db, const json& body) { return add_record(db, kExpense, body); }

Result<json> update_expense(Db& db, int64_t id, const json& body) { return update_record(db, kExpense, id, body); }

Result<json> delete_expense(Db& db, int64_t id) { return delete_record(db, kExpense, id); }

Status post_expense_cash_rows(Db& db) { return post_cash_rows(db, kExpense); }

Result<json> expense_rows_limited(Db& db, const std::string& start, const std::string& end,
                                  std::optional<Paging> paging) {
    std::string sql =
        "SELECT e.id, e.expense_date, e.vendor_name, e.description, e.amount, e.payment_method, e.memo, "
        "a.account_name, a.account_code, e.account_id FROM expenses e "
        "LEFT JOIN account_structure a ON e.account_id=a.id WHERE " +
        day_expr(kExpenses, "e") + " BETWEEN ? AND ? " + book_order(kExpenses, BookOrder::newest_first, "e");
    // The range binds first and the paging values after it, matching the placeholder order in the
    // SQL.
    json rows = paging ? TRY(qs(db, sql + " LIMIT ? OFFSET ?", {start, end, paging->limit, paging->offset}))
                       : TRY(qs(db, sql, {start, end}));
    json out = json::array();
    for (const json& r : rows) {
        json row = booked_row(r, "expense_date");
        // department is filled from vendor_name, which holds any department given on save when no
        // vendor_name was given.
        row["department"] = text_or_null(r, "vendor_name");
        row["description"] = text_or_null(r, "description");
        row["vendor_name"] = text_or_null(r, "vendor_name");
        out.push_back(std::move(row));
    }
    return out;
}

namespace {

// The day range of the expense list and its count: by default 1 January of
// this year through today. Nothing else filters them.
std::pair<std::string, std::string> period_of(const json& params) {
    // The list and the count share this range, so their results agree.
    return date_range(params, start_year(), today_s());
}

Result<Reply> list(Ctx& c) {
    auto [start, end] = period_of(c.params);
    return expense_rows_limited(c.db(), start, end, list_paging(c.params));
}

Result<Reply> count(Ctx& c) {
    auto [start, end] = period_of(c.params);
    return count_rows(c.db(), kExpenses, start, end);
}

}  // namespace

void bind_expense_routes(RouteBinder& r) {
    r.on("GET /api/expenses", list);
    r.on("GET /api/expenses/count", count);
    // Offers the active entry accounts of type "expense" for choosing an expense's account.
    r.on("GET /api/expenses/items", [](Ctx& c) -> Result<Reply> { return entry_accounts(c.db(), "expense"); });
    r.on("POST /api/expenses", [](Ctx& c) -> Result<Reply> { return add_expense(c.db(), c.body); });
    r.on("PUT /api/expenses/{id}", [](Ctx& c) -> Result<Reply> { return update_expense(c.db(), *c.id, c.body); });
    r.on("DELETE /api/expenses/{id}", [](Ctx& c) -> Result<Reply> { return delete_expense(c.db(), *c.id); });
}

}  // namespace selvane
