/*
 * Writes, links, rewrites and removes the journal entry of an offering or expense record, and
 * keeps the record's cash-book row matched to it. A new record takes two calls. write_entry runs
 * before the record's insert, so the record can store the entry id. link_and_cash runs after the
 * insert: it points the entry at the record, approves it and appends the cash row. repost handles
 * a changed record, and delete_entry drops an entry with its lines.
 */
#include "books/posting.h"

#include "books/journal.h"

namespace selvane {

Result<int64_t> write_entry(Db& db, const Posting& p) {
    return make_journal(db, p.cash.date, p.journal_description, json::array({p.debit_line, p.credit_line}),
                        p.entry_type, p.reference_type);
}

namespace {
// One update both sets the back reference to the record and approves the entry.
Status link_entry(Db& db, int64_t journal_id, int64_t record_id) {
    return db.change_rows("journal_entries", "id", journal_id,
                          "UPDATE journal_entries SET reference_id=?, is_approved=1 WHERE id=?",
                          {record_id, journal_id});
}

// The cash row must carry these three values before add_cash or replace_cash stores it.
void fill_refs(Posting& p, int64_t journal_id, int64_t record_id) {
    p.cash.reference_type = p.reference_type;
    p.cash.reference_id = record_id;
    p.cash.journal_id = journal_id;
}
}  // namespace

Status link_and_cash(Db& db, Posting& p, int64_t journal_id, int64_t record_id) {
    TRY_S(link_entry(db, journal_id, record_id));
    fill_refs(p, journal_id, record_id);
    return add_cash(db, p.cash);
}

Status repost(Db& db, Posting& p, std::optional<int64_t> journal_id, int64_t record_id, const std::string& old_date) {
    int64_t entry = 0;
    if (journal_id) {
        entry = *journal_id;
        TRY_S(replace_journal(db, entry, p.cash.date, p.journal_description, p.debit_line, p.credit_line, p.entry_type,
                              p.reference_type, record_id));
    } else {
        // A record without entry (brought in by an import) gets one now, so it
        // stays in the journal and the cash book.
        entry = TRY(write_entry(db, p));
        TRY_S(link_entry(db, entry, record_id));
        TRY_S(db.change_rows(p.record_table, "id", record_id,
                             "UPDATE " + p.record_table + " SET journal_id=? WHERE id=?", {entry, record_id}));
    }
    // Both branches arrive here with the entry id, whether it already existed or was just written.
    fill_refs(p, entry, record_id);
    return replace_cash(db, p.cash, old_date);
}

Status delete_entry(Db& db, int64_t journal_id) {
    // The entry's detail lines are removed before the entry itself.
    TRY(db.run("DELETE FROM journal_details WHERE journal_id=?", {journal_id}));
    TRY(db.run("DELETE FROM journal_entries WHERE id=?", {journal_id}));
    return {};
}

}  // namespace selvane
