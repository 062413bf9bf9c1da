// The journal's routes: list, lines of one entry, manual entry, review switch.
#include "api/fields.h"
#include "books/journal.h"
#include "store/dates.h"
#include "store/queries.h"
#include "store/tables.h"

namespace selvane {

namespace {

Result<Reply> list_journal(Ctx& c) {
    auto [start, end] = date_range(c.params, start_year(), today_s());
    // The limit defaults to 500 and is clamped: limit=0 gives 1, and 10000 gives 5000.
    int64_t limit = std::clamp<int64_t>(i(c.params, "limit").value_or(500), 1, 5000);
    return qs(c.db(),
              "SELECT id, entry_date, entry_number, description, total_amount, entry_type, is_approved, "
              "created_date FROM journal_entries WHERE " +
                  day_expr(kJournalEntries) + " BETWEEN ? AND ? " +
                  book_order(kJournalEntries, BookOrder::newest_first) + " LIMIT ?",
              {start, end, limit});
}

// The LEFT JOIN keeps a line whose account is missing, with a null code and name.
Result<Reply> journal_details(Ctx& c) {
    return qs(c.db(),
              "SELECT d.id, d.account_id, d.debit_amount, d.credit_amount, d.description, d.line_order, "
              "a.account_code, a.account_name FROM journal_details d "
              "LEFT JOIN account_structure a ON a.id = d.account_id WHERE d.journal_id=? ORDER BY d.line_order",
              {*c.id});
}

Result<Reply> add_manual_journal(Ctx& c) {
    const json* entries = nullptr;
    if (c.body.is_object())
        if (auto it = c.body.find("entries"); it != c.body.end()) entries = &*it;
    // The body is checked before the date and before any transaction opens, so a malformed request
    // fails without starting one.
    if (!entries || !entries->is_array()) return fail("entries required");
    std::string date = TRY(required_date(c.body, "entry_date", "date"));
    Transaction tx = TRY(Transaction::begin(c.db()));
    std::string description = s(c.body, "description").value_or("");
    // The entry commits only if make_journal succeeds. An error returns before commit, leaving the
    // header and lines uncommitted together.
    int64_t id = TRY(make_journal(c.db(), date, description, *entries, "manual", "manual"));
    TRY_S(tx.commit());
    return Reply(json{{"id", id}, {"message", "Journal created"}});
}

Result<Reply> review_journal(Ctx& c) {
    bool approved = false;
    if (c.body.is_object())
        if (auto it = c.body.find("is_approved"); it != c.body.end()) approved = *it == json(true);
    int64_t flag = approved ? 1 : 0;
    TRY_S(c.db().change_rows("journal_entries", "id", *c.id, "UPDATE journal_entries SET is_approved=? WHERE id=?",
                             {flag, *c.id}));
    return Reply(json{
        {"id", *c.id}, {"is_approved", flag}, {"message", approved ? "Journal reviewed" : "Journal review canceled"}});
}

}  // namespace

void bind_journal_routes(RouteBinder& r) {
    r.on("GET /api/journal", list_journal);
    r.on("GET /api/journal/{id}/details", journal_details);
    r.on("POST /api/journal", add_manual_journal);
    r.on("PUT /api/journal/{id}/review", review_journal);
}

}  // namespace selvane
