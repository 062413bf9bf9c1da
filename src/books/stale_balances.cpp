// The stale-balance mark in system_settings and the one recomputation that settles it.
#include "books/stale_balances.h"

#include "books/cashbook.h"
#include "store/dates.h"

namespace selvane {

const char kStaleBalancesKey[] = "cash_balance_stale_from";

namespace {

// The day from which a mark without a day recomputes: before every row.
const char kWholeBook[] = "0000-00-00";

}  // namespace

Result<std::optional<std::string>> stale_balances_from(Db& db) {
    // The mark is read whatever the file stores under its key: a value that
    // is not a day (a number, a blob, an empty or garbled text, NULL) stands
    // for the whole book. The key is unique, so there is one row at most.
    Stmt st = TRY(db.prepare("SELECT setting_value FROM system_settings WHERE setting_key=?"));
    TRY_S(st.bind({std::string(kStaleBalancesKey)}));
    if (!TRY(st.step())) return std::optional<std::string>();
    std::optional<std::string> day = st.opt_text(0);
    if (!day || normalize_date(*day) != day) return std::optional<std::string>(kWholeBook);
    return day;
}

Status mark_balances_stale_from(Db& db, const std::string& day) {
    auto marked = TRY(stale_balances_from(db));
    if (marked && *marked <= day) return {};
    // The mark replaces whatever row the key holds. A mark that did not land
    // (a trigger skipped it) would leave stale balances that nothing
    // settles: the write fails instead.
    TRY(db.insert_one("system_settings",
                      "INSERT OR REPLACE INTO system_settings (setting_key, setting_value) VALUES (?, ?)",
                      {std::string(kStaleBalancesKey), day}));
    return {};
}

namespace {

Status settle_in_transaction(Db& db) {
    auto marked = TRY(stale_balances_from(db));
    if (!marked) return {};
    TRY_S(recalc_cash_from(db, *marked));
    TRY(db.run("DELETE FROM system_settings WHERE setting_key=?", {std::string(kStaleBalancesKey)}));
    return {};
}

}  // namespace

Status settle_balances(Db& db) {
    if (!TRY(stale_balances_from(db))) return {};
    if (db.in_transaction()) return settle_in_transaction(db);
    // The mark is read again inside the transaction: another copy of the
    // program may have settled it in between.
    Transaction tx = TRY(Transaction::begin(db));
    TRY_S(settle_in_transaction(db));
    return tx.commit();
}

Status settle_and_hold(Db& db) {
    // Settled balances are committed before the caller reads, so that a copy
    // of the books read through a connection of its own holds them too. In
    // the instant between the commit and the new write lock another copy of
    // the program may mark the books again: each turn settles what it marked.
    while (TRY(stale_balances_from(db))) {
        TRY_S(settle_in_transaction(db));
        TRY_S(db.exec("COMMIT"));
        TRY_S(db.exec("BEGIN IMMEDIATE"));
    }
    return {};
}

void settle_balances_at_open(Db& db) { (void)settle_balances(db); }

}  // namespace selvane
