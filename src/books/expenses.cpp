#include "books/expenses.h"

#include "books/cashbook.h"
#include "books/payment.h"
#include "books/posting.h"
#include "books/text.h"
#include "store/values.h"

namespace selvane {

namespace {

struct ExpenseInput {
    std::string day;
    int64_t account_id = 0;
    double amount = 0;
    std::string vendor;
    std::string description;
    std::string method;
};

// The payee: vendor_name when present (even empty), else department, else "".
std::string vendor_of(const json& body) {
    if (auto v = s(body, "vendor_name")) return *v;
    return s(body, "department").value_or("");
}

// The description: a non-empty description; an empty one gives the payee; an
// absent one gives a non-empty memo, else the payee.
std::string description_of(const json& body, const std::string& vendor) {
    if (auto d = s(body, "description")) return d->empty() ? vendor : *d;
    if (auto m = s(body, "memo"); m && !m->empty()) return *m;
    return vendor;
}

Result<ExpenseInput> read_input(const json& body, bool amount_required) {
    ExpenseInput in;
    in.day = TRY(required_date(body, "expense_date", "date"));
    auto account = i(body, "account_id");
    if (!account) account = i(body, "item_id");
    if (!account) return fail("account_id required");
    in.account_id = *account;
    Amount amount = read_amount(body, "amount");
    if (!amount.present && amount_required) return fail("amount required");
    if (!positive_amount(amount.value)) return fail("amount must be greater than 0");
    in.amount = amount.value;
    in.vendor = vendor_of(body);
    in.description = description_of(body, in.vendor);
    in.method = pay(s(body, "payment_method"));
    return in;
}

Result<Posting> posting_for(Db& db, const ExpenseInput& in) {
    Posting p;
    p.record_table = "expenses";
    p.entry_type = "expense";
    p.reference_type = "expense";
    p.journal_description = "Expense - " + in.description;
    int64_t counter = TRY(settlement(db, in.method, "expense"));
    p.debit_line = {{"account_id", in.account_id}, {"debit_amount", in.amount}};
    p.credit_line = {{"account_id", counter}, {"credit_amount", in.amount}};
    p.cash.date = in.day;
    p.cash.type = "expense";
    p.cash.description = "Expense(" + in.method + ") - " + in.description;
    p.cash.income = 0;
    p.cash.expense = in.amount;
    return p;
}

}  // namespace

Result<json> add_expense(Db& db, const json& body) {
    ExpenseInput in = TRY(read_input(body, false));
    Transaction tx = TRY(Transaction::begin(db));
    TRY_S(ensure_account(db, in.account_id, "expense"));
    Posting p = TRY(posting_for(db, in));
    int64_t journal_id = TRY(write_entry(db, p));
    TRY(db.run("INSERT INTO expenses (expense_date, account_id, amount, vendor_name, description, payment_method, "
               "memo, journal_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               {in.day, in.account_id, in.amount, in.vendor, in.description, in.method,
                sql_opt(s(body, "memo")), journal_id}));
    int64_t id = db.last_insert_rowid();
    TRY_S(link_and_cash(db, p, journal_id, id));
    TRY_S(tx.commit());
    return json{{"id", id}, {"message", "Expense created"}};
}

Result<json> update_expense(Db& db, int64_t id, const json& body) {
    Transaction tx = TRY(Transaction::begin(db));
    StoredRecord old = TRY(stored_record(db, "expenses", "expense_date", id, "Expense not found"));
    ExpenseInput in = TRY(read_input(body, true));
    TRY_S(ensure_account(db, in.account_id, "expense"));
    TRY(db.run("UPDATE expenses SET expense_date=?, account_id=?, amount=?, vendor_name=?, description=?, "
               "payment_method=?, memo=? WHERE id=?",
               {in.day, in.account_id, in.amount, in.vendor, in.description, in.method, sql_opt(s(body, "memo")),
                id}));
    TRY_S(delete_cash_rows(db, "expense", id));
    Posting p = TRY(posting_for(db, in));
    TRY_S(repost(db, p, old.journal_id, id));
    TRY_S(recalc_cash_from(db, earlier_day(old.day, in.day)));
    TRY_S(tx.commit());
    return json{{"id", id}, {"message", "Expense updated"}};
}

Result<json> delete_expense(Db& db, int64_t id) {
    Transaction tx = TRY(Transaction::begin(db));
    StoredRecord old = TRY(stored_record(db, "expenses", "expense_date", id, "Expense not found"));
    TRY_S(delete_cash_rows(db, "expense", id));
    TRY(db.run("DELETE FROM expenses WHERE id=?", {id}));
    if (old.journal_id) TRY_S(delete_entry(db, *old.journal_id));
    TRY_S(recalc_cash_from(db, recalc_day(old.day)));
    TRY_S(tx.commit());
    return json{{"message", "Expense deleted"}};
}

Result<json> expense_rows_limited(Db& db, const std::string& start, const std::string& end,
                                  std::optional<Paging> paging) {
    std::string sql =
        "SELECT e.id, e.expense_date, e.vendor_name, e.description, e.amount, e.payment_method, e.memo, "
        "a.account_name, a.account_code, e.account_id FROM expenses e "
        "LEFT JOIN account_structure a ON e.account_id=a.id WHERE substr(e.expense_date,1,10) BETWEEN ? AND ? "
        "ORDER BY substr(e.expense_date,1,10) DESC, e.id DESC";
    json rows = paging ? TRY(qs(db, sql + " LIMIT ? OFFSET ?", {start, end, paging->limit, paging->offset}))
                       : TRY(qs(db, sql, {start, end}));
    json out = json::array();
    for (const json& r : rows) {
        out.push_back({{"account_code", text_or_null(r, "account_code")},
                       {"account_id", value_or_null(r, "account_id")},
                       {"account_name", text_or_null(r, "account_name")},
                       {"amount", number_or_zero(r, "amount")},
                       {"date", text_or_null(r, "expense_date")},
                       {"department", text_or_null(r, "vendor_name")},
                       {"description", text_or_null(r, "description")},
                       {"expense_date", text_or_null(r, "expense_date")},
                       {"id", value_or_null(r, "id")},
                       {"item_name", text_or_null(r, "account_name")},
                       {"memo", text_or_null(r, "memo")},
                       {"payment_method", method_or_cash(r)},
                       {"vendor_name", text_or_null(r, "vendor_name")}});
    }
    return out;
}

void bind_expense_routes(RouteBinder& r) {
    r.on("GET /api/expenses", [](Ctx& c) -> Result<Reply> {
        auto [start, end] = date_range(c.params, start_year(), today_s());
        auto [limit, offset] = list_limit(c.params);
        std::optional<Paging> paging;
        if (limit) paging = Paging{*limit, offset};
        return expense_rows_limited(c.db(), start, end, paging);
    });
    r.on("GET /api/expenses/items", [](Ctx& c) -> Result<Reply> { return entry_accounts(c.db(), "expense"); });
    r.on("POST /api/expenses", [](Ctx& c) -> Result<Reply> { return add_expense(c.db(), c.body); });
    r.on("PUT /api/expenses/{id}", [](Ctx& c) -> Result<Reply> { return update_expense(c.db(), *c.id, c.body); });
    r.on("DELETE /api/expenses/{id}", [](Ctx& c) -> Result<Reply> { return delete_expense(c.db(), *c.id); });
}

}  // namespace selvane
