#include "reports/consistency.h"

#include "store/values.h"

namespace selvane {

namespace {

struct Check {
    const char* name;
    const char* sql;
};

// In the order they run. Amounts and balances agree within 0.01.
constexpr Check kChecks[] = {
    {"donations_without_account",
     "SELECT COUNT(*) FROM donations d WHERE NOT EXISTS(SELECT 1 FROM account_structure a WHERE a.id=d.account_id)"},
    {"expenses_without_account",
     "SELECT COUNT(*) FROM expenses e WHERE NOT EXISTS(SELECT 1 FROM account_structure a WHERE a.id=e.account_id)"},
    {"donations_without_member",
     "SELECT COUNT(*) FROM donations d WHERE d.member_id IS NOT NULL "
     "AND NOT EXISTS(SELECT 1 FROM members m WHERE m.id=d.member_id)"},
    {"journal_details_without_journal",
     "SELECT COUNT(*) FROM journal_details l WHERE NOT EXISTS(SELECT 1 FROM journal_entries j WHERE j.id=l.journal_id)"},
    {"journal_details_without_account",
     "SELECT COUNT(*) FROM journal_details l "
     "WHERE NOT EXISTS(SELECT 1 FROM account_structure a WHERE a.id=l.account_id)"},
    {"donations_without_journal",
     "SELECT COUNT(*) FROM donations d WHERE d.journal_id IS NULL "
     "OR NOT EXISTS(SELECT 1 FROM journal_entries j WHERE j.id=d.journal_id)"},
    {"expenses_without_journal",
     "SELECT COUNT(*) FROM expenses e WHERE e.journal_id IS NULL "
     "OR NOT EXISTS(SELECT 1 FROM journal_entries j WHERE j.id=e.journal_id)"},
    {"cash_donation_refs_missing",
     "SELECT COUNT(*) FROM cash_book c WHERE c.reference_type='donation' "
     "AND NOT EXISTS(SELECT 1 FROM donations d WHERE d.id=c.reference_id)"},
    {"cash_expense_refs_missing",
     "SELECT COUNT(*) FROM cash_book c WHERE c.reference_type='expense' "
     "AND NOT EXISTS(SELECT 1 FROM expenses e WHERE e.id=c.reference_id)"},
    {"unbalanced_journals",
     "SELECT COUNT(*) FROM (SELECT journal_id FROM journal_details GROUP BY journal_id "
     "HAVING ABS(COALESCE(SUM(debit_amount),0)-COALESCE(SUM(credit_amount),0))>0.01)"},
    {"donation_journal_amount_mismatch",
     "SELECT COUNT(*) FROM donations d JOIN journal_entries j ON j.id=d.journal_id "
     "WHERE ABS(COALESCE(j.total_amount,0)-COALESCE(d.amount,0))>0.01 "
     "OR j.reference_type<>'donation' OR j.reference_id<>d.id"},
    {"expense_journal_amount_mismatch",
     "SELECT COUNT(*) FROM expenses e JOIN journal_entries j ON j.id=e.journal_id "
     "WHERE ABS(COALESCE(j.total_amount,0)-COALESCE(e.amount,0))>0.01 "
     "OR j.reference_type<>'expense' OR j.reference_id<>e.id"},
    {"cash_balance_mismatch",
     "SELECT COUNT(*) FROM (SELECT balance, SUM(COALESCE(income_amount,0)-COALESCE(expense_amount,0)) "
     "OVER (ORDER BY substr(transaction_date,1,10), id ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) expected "
     "FROM cash_book) WHERE ABS(COALESCE(balance,0)-expected)>0.01"},
};

constexpr const char* kCountedTables[] = {"donations", "expenses", "journal_entries", "cash_book"};

}  // namespace

Result<json> consistency_report(Db& db) {
    json counts = json::object();
    for (const char* table : kCountedTables)
        counts[table] = TRY(scalar_i64(db, std::string("SELECT COUNT(*) FROM ") + table));

    json checks = json::object();
    int64_t issues = 0;
    for (const Check& c : kChecks) {
        const int64_t n = TRY(scalar_i64(db, c.sql));
        checks[c.name] = n;
        issues += n;
    }

    json out = json::object();
    out["checks"] = std::move(checks);
    out["counts"] = std::move(counts);
    out["issue_count"] = issues;
    out["ok"] = issues == 0;
    return out;
}

}  // namespace selvane
