/*
 * Saves, changes and deletes one offering or expense as a record row, an approved journal entry
 * and a cash-book row, with all kind-specific names and columns taken from a constant RecordKind.
 * read_input collects the shared fields, kind.fields adds the kind's own column values, and
 * posting_for turns both into a double-entry Posting that carries its cash row. The table's SQL is
 * assembled from the kind's constant names in one fixed column order. Each public operation runs
 * in a single Transaction that commits only after every step succeeds. post_cash_rows rebuilds
 * cash rows for stored records inside the caller's transaction.
 */
#include "books/booked_record.h"

#include "api/fields.h"
#include "books/amounts.h"
#include "books/cashbook.h"
#include "books/payment.h"
#include "books/posting.h"
#include "books/records.h"
#include "store/dates.h"
#include "store/tables.h"

namespace selvane {

namespace {

// Shared by add and update. The date comes from kind.book.date_column, else from "date", and the
// account from account_id, else from item_id. When amount_required is false, an absent amount
// keeps the value 0, which positive_amount refuses, so add reports "amount must be greater than
// 0".
Result<RecordInput> read_input(const RecordKind& kind, const json& body, bool amount_required) {
    RecordInput in;
    in.day = TRY(required_date(body, kind.book.date_column, "date"));
    auto account = i(body, "account_id");
    if (!account) account = i(body, "item_id");
    if (!account) return fail("account_id required");
    in.account_id = *account;
    Amount amount = read_amount(body, "amount");
    if (!amount.present && amount_required) return fail("amount required");
    // The NaN that read_amount gives for "inf" or an overflowing number also fails here.
    if (!positive_amount(amount.value)) return fail("amount must be greater than 0");
    in.amount = amount.value;
    in.method = pay(s(body, "payment_method"));
    return in;
}

// The cash-book row of a record; its reference and entry are filled in later.
CashRow cash_row_for(const RecordKind& kind, const RecordInput& in, const std::string& party) {
    CashRow cash;
    cash.date = in.day;
    cash.type = kind.entry_type;
    cash.description = std::string(kind.title) + "(" + in.method + ") - " + party;
    // The counter account stands for the money itself: debited, it comes in.
    const bool account_debited = kind.account_side == Side::debit;
    cash.income = account_debited ? 0 : in.amount;
    cash.expense = account_debited ? in.amount : 0;
    return cash;
}

// The chosen account takes the side named by kind.account_side, and the settlement account of the
// payment method takes the other side. Both lines carry the same amount, so the entry balances.
Result<Posting> posting_for(Db& db, const RecordKind& kind, const RecordInput& in, const std::string& party) {
    Posting p;
    p.record_table = kind.book.table;
    p.entry_type = kind.entry_type;
    p.reference_type = kind.reference_type;
    p.journal_description = std::string(kind.title) + " - " + party;
    int64_t counter = TRY(settlement(db, in.method, kind.entry_type));
    bool account_debited = kind.account_side == Side::debit;
    p.debit_line = {{"account_id", account_debited ? in.account_id : counter}, {"debit_amount", in.amount}};
    p.credit_line = {{"account_id", account_debited ? counter : in.account_id}, {"credit_amount", in.amount}};
    p.cash = cash_row_for(kind, in, party);
    return p;
}

// "INSERT INTO t (date, c1, ..., journal_id) VALUES (?, ?, ..., ?)"
std::string insert_sql(const RecordKind& kind) {
    // This column order must match statement_params: the date first, then the kind's values in
    // columns order, then journal_id last; for example, columns {a, b} give four markers.
    std::string names = kind.book.date_column, marks = "?";
    for (const char* column : kind.columns) {
        names += std::string(", ") + column;
        marks += ", ?";
    }
    return "INSERT INTO " + std::string(kind.book.table) + " (" + names + ", journal_id) VALUES (" + marks + ", ?)";
}

// "UPDATE t SET date=?, c1=?, ... WHERE id=?"
std::string update_sql(const RecordKind& kind) {
    std::string sets = std::string(kind.book.date_column) + "=?";
    for (const char* column : kind.columns) sets += std::string(", ") + column + "=?";
    return "UPDATE " + std::string(kind.book.table) + " SET " + sets + " WHERE id=?";
}

// The day, the kind's values and one last value, in statement order.
SqlParams statement_params(const std::string& day, const SqlParams& values, int64_t last) {
    SqlParams params{day};
    params.insert(params.end(), values.begin(), values.end());
    params.push_back(last);
    return params;
}

}  // namespace

// The input is read before the transaction opens, so a malformed request fails without one. The
// journal entry is written first because the record row stores its id, and link_and_cash then gets
// both ids. Any failing step returns before commit.
Result<json> add_record(Db& db, const RecordKind& kind, const json& body) {
    RecordInput in = TRY(read_input(kind, body, false));
    Transaction tx = TRY(Transaction::begin(db));
    TRY_S(ensure_account(db, in.account_id, kind.entry_type));
    RecordFields fields = TRY(kind.fields(db, body, in));
    Posting p = TRY(posting_for(db, kind, in, fields.party));
    int64_t journal_id = TRY(write_entry(db, p));
    int64_t id =
        TRY(db.insert_one(kind.book.table, insert_sql(kind), statement_params(in.day, fields.values, journal_id)));
    TRY_S(link_and_cash(db, p, journal_id, id));
    TRY_S(tx.commit());
    return json{{"id", id}, {"message", kind.created}};
}

Result<json> update_record(Db& db, const RecordKind& kind, int64_t id, const json& body) {
    Transaction tx = TRY(Transaction::begin(db));
    // The stored record is read before read_input, so a missing id is reported before the body is
    // checked.
    StoredRecord old = TRY(stored_record(db, kind.book, id, kind.not_found));
    RecordInput in = TRY(read_input(kind, body, true));
    TRY_S(ensure_account(db, in.account_id, kind.entry_type));
    RecordFields fields = TRY(kind.fields(db, body, in));
    TRY_S(db.change_rows(kind.book.table, "id", id, update_sql(kind), statement_params(in.day, fields.values, id)));
    Posting p = TRY(posting_for(db, kind, in, fields.party));
    TRY_S(repost(db, p, old.journal_id, id, old.day));
    TRY_S(tx.commit());
    return json{{"id", id}, {"message", kind.updated}};
}

Result<json> delete_record(Db& db, const RecordKind& kind, int64_t id) {
    Transaction tx = TRY(Transaction::begin(db));
    StoredRecord old = TRY(stored_record(db, kind.book, id, kind.not_found));
    // The cash row is removed first, with the record's old day, so remove_cash marks the balances
    // stale from that day.
    TRY_S(remove_cash(db, kind.reference_type, id, old.day));
    TRY_S(
        db.change_rows(kind.book.table, "id", id, "DELETE FROM " + std::string(kind.book.table) + " WHERE id=?", {id}));
    // A record stored without a journal entry has none to delete.
    if (old.journal_id) TRY_S(delete_entry(db, *old.journal_id));
    TRY_S(tx.commit());
    return json{{"message", kind.deleted}};
}

// Records are read oldest first, so within one kind no later row of that kind exists yet. A record
// dated before rows already in the cash book is inserted with balance 0 and marks the book stale
// from its day, as add_cash does.
Status post_cash_rows(Db& db, const RecordKind& kind) {
    const std::string table = kind.book.table;
    Stmt st = TRY(db.prepare("SELECT id, " + std::string(kind.book.date_column) + ", amount, payment_method, " +
                             kind.party_column + ", journal_id FROM " + table + " " +
                             book_order(kind.book, BookOrder::oldest_first)));
    while (TRY(st.step())) {
        // account_id is left at 0 because cash_row_for never reads it; the column indexes follow
        // the SELECT.
        RecordInput in{.day = st.as_text(1), .amount = st.as_f64(2), .method = pay(st.opt_text(3))};
        CashRow cash = cash_row_for(kind, in, st.as_text(4));
        cash.reference_type = kind.reference_type;
        cash.reference_id = st.as_i64(0);
        cash.journal_id = st.opt_i64(5);
        TRY_S(add_cash(db, cash));
    }
    return {};
}

}  // namespace selvane
