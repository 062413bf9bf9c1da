#include "store/settings.h"

namespace selvane {

namespace {

// A stored cell as text: a text unchanged, an integer as its decimal text.
std::optional<std::string> cell_text(const Stmt& st, int col) {
    switch (st.column_type(col)) {
        case SQLITE_TEXT:
            return st.opt_text(col);
        case SQLITE_INTEGER:
            return std::to_string(*st.opt_i64(col));
        default:
            return std::nullopt;
    }
}

}  // namespace

Status set_setting(Db& db, const std::string& key, const std::string& value) {
    // Update a stored key so that created_date is kept; insert only a new key.
    // This does not rely on the unique constraint of setting_key, which an
    // older data file may lack.
    Transaction tx = TRY(Transaction::begin(db));
    const int64_t stored = TRY(db.one_i64("SELECT EXISTS(SELECT 1 FROM church_settings WHERE setting_key=?)", {key}));
    if (stored)
        TRY_S(db.change_rows(
            "church_settings", "setting_key", key,
            "UPDATE church_settings SET setting_value=?, updated_date=CURRENT_TIMESTAMP WHERE setting_key=?",
            {value, key}));
    else
        TRY(db.insert_one("church_settings",
                          "INSERT INTO church_settings (setting_key, setting_value, updated_date) "
                          "VALUES (?, ?, CURRENT_TIMESTAMP)",
                          {key, value}));
    return tx.commit();
}

Result<std::optional<std::string>> get_setting(Db& db, const std::string& key) {
    Stmt st = TRY(db.prepare("SELECT setting_value FROM church_settings WHERE setting_key=? ORDER BY id DESC LIMIT 1"));
    TRY_S(st.bind({key}));
    if (!TRY(st.step())) return std::optional<std::string>();
    return std::optional<std::string>(cell_text(st, 0).value_or(""));
}

Result<std::map<std::string, std::string>> setting_map(Db& db) {
    Stmt st = TRY(db.prepare("SELECT setting_key, setting_value FROM church_settings ORDER BY id"));
    std::map<std::string, std::string> out;
    while (TRY(st.step())) {
        auto key = cell_text(st, 0);
        if (!key) continue;
        out[*key] = cell_text(st, 1).value_or("");
    }
    return out;
}

}  // namespace selvane
