#include "reports/consistency.h"

#include <string>
#include <utility>
#include <vector>

#include "reports/ledger_scans.h"
#include "store/own_schema.h"
#include "store/queries.h"

namespace selvane {

namespace {

// One statement and the checks its columns answer, in column order. A value
// "matches no row" when no row of the named table has that id, whatever its
// status. Amounts and balances agree within 0.01.
//
// The statements are shaped for the indexes: a reference served by an index
// is counted per distinct value (GROUP BY over the index, one look-up per
// value); one without is tested with NOT IN, which looks up each row once; the
// two checks on the link between a record and its entry share one pass. The
// balance of each entry and the running cash balance are counted by one scan
// each (ledger_scans.h).
struct Probe {
    const char* sql;
    std::vector<const char*> checks;
};

const Probe kProbes[] = {
    {"SELECT COALESCE(SUM(n),0) FROM (SELECT account_id, COUNT(*) n FROM donations GROUP BY account_id) g "
     "WHERE NOT EXISTS(SELECT 1 FROM account_structure a WHERE a.id=g.account_id)",
     {"donations_without_account"}},
    {"SELECT COALESCE(SUM(n),0) FROM (SELECT account_id, COUNT(*) n FROM expenses GROUP BY account_id) g "
     "WHERE NOT EXISTS(SELECT 1 FROM account_structure a WHERE a.id=g.account_id)",
     {"expenses_without_account"}},
    {"SELECT COALESCE(SUM(n),0) FROM (SELECT member_id, COUNT(*) n FROM donations WHERE member_id IS NOT NULL "
     "GROUP BY member_id) g WHERE NOT EXISTS(SELECT 1 FROM members m WHERE m.id=g.member_id)",
     {"donations_without_member"}},
    {"SELECT COUNT(*) FROM journal_details WHERE journal_id IS NULL "
     "OR journal_id NOT IN (SELECT id FROM journal_entries)",
     {"journal_details_without_journal"}},
    {"SELECT COALESCE(SUM(n),0) FROM (SELECT account_id, COUNT(*) n FROM journal_details GROUP BY account_id) g "
     "WHERE NOT EXISTS(SELECT 1 FROM account_structure a WHERE a.id=g.account_id)",
     {"journal_details_without_account"}},
    // Records without their entry take no part in the amount check; a NULL
    // reference_type or reference_id on the entry never satisfies its
    // comparison, so it does not count the record by itself.
    {"SELECT COALESCE(SUM(j.id IS NULL),0), "
     "COALESCE(SUM(CASE WHEN j.id IS NOT NULL AND (ABS(COALESCE(j.total_amount,0)-COALESCE(d.amount,0))>0.01 "
     "OR j.reference_type<>'donation' OR j.reference_id<>d.id) THEN 1 ELSE 0 END),0) "
     "FROM donations d LEFT JOIN journal_entries j ON j.id=d.journal_id",
     {"donations_without_journal", "donation_journal_amount_mismatch"}},
    {"SELECT COALESCE(SUM(j.id IS NULL),0), "
     "COALESCE(SUM(CASE WHEN j.id IS NOT NULL AND (ABS(COALESCE(j.total_amount,0)-COALESCE(e.amount,0))>0.01 "
     "OR j.reference_type<>'expense' OR j.reference_id<>e.id) THEN 1 ELSE 0 END),0) "
     "FROM expenses e LEFT JOIN journal_entries j ON j.id=e.journal_id",
     {"expenses_without_journal", "expense_journal_amount_mismatch"}},
    {"SELECT COUNT(*) FROM cash_book WHERE reference_type='donation' "
     "AND (reference_id IS NULL OR reference_id NOT IN (SELECT id FROM donations))",
     {"cash_donation_refs_missing"}},
    {"SELECT COUNT(*) FROM cash_book WHERE reference_type='expense' "
     "AND (reference_id IS NULL OR reference_id NOT IN (SELECT id FROM expenses))",
     {"cash_expense_refs_missing"}},
    // Every record owns its cash-book row (the reference index serves both).
    {"SELECT COUNT(*) FROM donations d WHERE NOT EXISTS(SELECT 1 FROM cash_book c "
     "WHERE c.reference_type='donation' AND c.reference_id=d.id)",
     {"donations_without_cash_book"}},
    {"SELECT COUNT(*) FROM expenses e WHERE NOT EXISTS(SELECT 1 FROM cash_book c "
     "WHERE c.reference_type='expense' AND c.reference_id=e.id)",
     {"expenses_without_cash_book"}},
};

// The amounts of the books, each of which must be a number (NULL counts 0).
const std::pair<const char*, const char*> kAmounts[] = {
    {"donations", "amount"},
    {"expenses", "amount"},
    {"journal_entries", "total_amount"},
    {"journal_details", "debit_amount"},
    {"journal_details", "credit_amount"},
    {"cash_book", "income_amount"},
    {"cash_book", "expense_amount"},
    {"cash_book", "balance"},
};

// One statement that counts the stored amounts that are not numbers: a
// text, a blob, or a number without end.
std::string amounts_not_numbers_sql() {
    std::string sql = "SELECT 0";
    for (auto [table, column] : kAmounts)
        sql += std::string(" + (SELECT COUNT(*) FROM ") + table + " WHERE " + not_an_amount_sql(column) + ")";
    return sql;
}

constexpr const char* kCountedTables[] = {"donations", "expenses", "journal_entries", "cash_book"};

Status run_probe(Db& db, const Probe& p, json& checks, int64_t& issues) {
    Stmt st = TRY(db.prepare(p.sql));
    if (!TRY(st.step())) return fail(kNoRows);
    for (size_t c = 0; c < p.checks.size(); ++c) {
        const int64_t n = TRY(st.get_i64(int(c)));
        checks[p.checks[c]] = n;
        issues += n;
    }
    return {};
}

}  // namespace

Result<json> consistency_report(Db& db) {
    json counts = json::object();
    for (const char* table : kCountedTables)
        counts[table] = TRY(scalar_i64(db, std::string("SELECT COUNT(*) FROM ") + table));

    json checks = json::object();
    int64_t issues = 0;
    for (const Probe& p : kProbes) TRY_S(run_probe(db, p, checks, issues));
    static const std::string kAmountsSql = amounts_not_numbers_sql();
    TRY_S(run_probe(db, Probe{kAmountsSql.c_str(), {"amounts_not_numbers"}}, checks, issues));
    for (auto [name, scan] : {std::pair{"unbalanced_journals", &unbalanced_journals},
                              std::pair{"cash_balance_mismatch", &cash_balance_mismatches}}) {
        const int64_t n = TRY(scan(db));
        checks[name] = n;
        issues += n;
    }

    json out = json::object();
    out["checks"] = std::move(checks);
    out["counts"] = std::move(counts);
    out["issue_count"] = issues;
    out["ok"] = issues == 0;
    return out;
}

void bind_consistency_routes(RouteBinder& r) {
    r.on("GET /api/maintenance/consistency", [](Ctx& c) -> Result<Reply> { return consistency_report(c.db()); });
}

}  // namespace selvane
