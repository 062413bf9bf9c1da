// The stale-balance mark in system_settings and the one recomputation that settles it.
#include "books/stale_balances.h"

#include "books/cashbook.h"

namespace selvane {

const char kStaleBalancesKey[] = "cash_balance_stale_from";

Result<std::optional<std::string>> stale_balances_from(Db& db) {
    // A mark without a day stands for the whole book.
    return db.opt_text("SELECT MIN(COALESCE(setting_value, '0000-00-00')) FROM system_settings WHERE setting_key=?",
                       {std::string(kStaleBalancesKey)});
}

Status mark_balances_stale_from(Db& db, const std::string& day) {
    auto marked = TRY(stale_balances_from(db));
    if (marked && *marked <= day) return {};
    // A mark that did not land (a trigger skipped it) would leave stale
    // balances that nothing settles: the write fails instead.
    const std::string key(kStaleBalancesKey);
    if (marked)
        return db.change_rows("system_settings", "setting_key", key,
                              "UPDATE system_settings SET setting_value=? WHERE setting_key=?", {day, key});
    TRY(db.insert_one("system_settings", "INSERT INTO system_settings (setting_key, setting_value) VALUES (?, ?)",
                      {key, day}));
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

void settle_balances_at_open(Db& db) { (void)settle_balances(db); }

}  // namespace selvane
