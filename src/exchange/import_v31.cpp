// Importing the database of the program's version 3.1: the source is checked
// first, then the live books are emptied and refilled from it in one
// transaction, so a failure at any step leaves them as they were. The source
// is read on a connection of its own that never writes it, so that each
// verdict of damage is known to be the source's or the live books'.
#include "exchange/import_v31.h"

#include <algorithm>
#include <string>
#include <vector>

#include "exchange/restore.h"
#include "exchange/snapshot.h"
#include "exchange/upload.h"
#include "reports/data_period.h"
#include "store/errors.h"
#include "store/filenames.h"
#include "store/own_schema.h"

namespace selvane {

namespace {

// One copied column: its name in both schemas and the expression that reads
// it from the source (the name itself unless a value is mapped).
struct Col {
    std::string name;
    std::string expr;
};

struct Copy {
    std::string table;
    std::vector<Col> cols;
    bool replace = false;  // INSERT OR REPLACE (rows keyed by setting_key)
};

std::vector<Col> plain(std::initializer_list<const char*> names) {
    std::vector<Col> out;
    for (const char* n : names) out.push_back({n, n});
    return out;
}

void add(std::vector<Col>& to, std::vector<Col> more) { to.insert(to.end(), more.begin(), more.end()); }

const char kMethodMap[] =
    "CASE WHEN payment_method = 'transfer' THEN 'bank_transfer' WHEN payment_method IS NULL THEN 'cash' "
    "ELSE payment_method END";

// What the source holds of the parts that not every 3.1 file has.
struct SourceShape {
    bool photo_path = false;
    bool resident_number = false;
    bool approved_by = false;
    bool cash_book = false;
    bool budget_plan = false;
};

bool has_col_in_src(Db& src, const char* table, const char* column) {
    auto names = src.columns(table);
    return names.ok() && std::find(names->begin(), names->end(), column) != names->end();
}

bool has_table_in_src(Db& src, const char* table) {
    auto n = src.one_i64("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?", {std::string(table)});
    return n.ok() && n.value() > 0;
}

std::vector<Copy> plan_copies(const SourceShape& shape) {
    std::vector<Copy> copies;
    copies.push_back(
        {"account_structure", plain({"id", "account_code", "account_name", "account_type", "gwan_code", "hang_code",
                                     "mok_code", "level", "parent_id", "is_active", "sort_order", "description"})});

    Copy members{"members", plain({"id", "member_code", "name", "phone", "address", "birth_date", "baptism_date",
                                   "join_date", "family_head_id", "family_relation", "is_active", "notes"})};
    if (shape.photo_path) add(members.cols, plain({"photo_path"}));
    if (shape.resident_number) add(members.cols, plain({"resident_number"}));
    copies.push_back(members);

    copies.push_back({"journal_entries", plain({"id", "entry_date", "entry_number", "description", "total_amount",
                                                "entry_type", "reference_type", "reference_id", "is_approved"})});
    copies.push_back({"journal_details", plain({"id", "journal_id", "account_id", "debit_amount", "credit_amount",
                                                "description", "line_order"})});

    Copy donations{"donations", plain({"id", "donation_date", "member_id", "donor_name", "account_id", "amount"})};
    donations.cols.push_back({"payment_method", kMethodMap});
    add(donations.cols, plain({"receipt_number", "worship_service"}));
    donations.cols.push_back({"is_anonymous", "COALESCE(is_anonymous, 0)"});
    donations.cols.push_back({"is_tax_deductible", "COALESCE(is_tax_deductible, 1)"});
    add(donations.cols, plain({"memo", "journal_id"}));
    copies.push_back(donations);

    Copy expenses{"expenses", plain({"id", "expense_date", "account_id", "amount", "vendor_name", "description"})};
    expenses.cols.push_back({"payment_method", kMethodMap});
    expenses.cols.push_back({"receipt_number", "receipt_number"});
    expenses.cols.push_back({"approval_status", "COALESCE(approval_status, 'pending')"});
    if (shape.approved_by) add(expenses.cols, plain({"approved_by", "approved_date"}));
    add(expenses.cols, plain({"memo", "journal_id"}));
    copies.push_back(expenses);

    if (shape.cash_book)
        copies.push_back({"cash_book", plain({"id", "transaction_date", "transaction_type", "description",
                                              "income_amount", "expense_amount", "balance", "reference_type",
                                              "reference_id", "memo", "journal_id"})});
    copies.push_back({"church_settings", plain({"setting_key", "setting_value"}), true});
    if (shape.budget_plan)
        copies.push_back(
            {"budget_plan", plain({"id", "account_id", "budget_year", "budget_type", "planned_amount", "jan_amount",
                                   "feb_amount", "mar_amount", "apr_amount", "may_amount", "jun_amount", "jul_amount",
                                   "aug_amount", "sep_amount", "oct_amount", "nov_amount", "dec_amount", "notes"})});
    return copies;
}

// Every table and column a copy reads must be there (rows are read in id
// order, so id too); the texts are the ones the engine would give.
Status check_source(Db& src, const std::vector<Copy>& copies) {
    for (const Copy& copy : copies) {
        if (!has_table_in_src(src, copy.table.c_str())) return fail("no such table: src." + copy.table);
        if (!has_col_in_src(src, copy.table.c_str(), "id")) return fail("no such column: id");
        for (const Col& col : copy.cols)
            if (!has_col_in_src(src, copy.table.c_str(), col.name.c_str())) return fail("no such column: " + col.name);
    }
    return {};
}

Result<std::vector<Copy>> inspect_source(Db& src) {
    TRY_S(check_database(src));
    SourceShape shape;
    shape.photo_path = has_col_in_src(src, "members", "photo_path");
    shape.resident_number = has_col_in_src(src, "members", "resident_number");
    shape.approved_by = has_col_in_src(src, "expenses", "approved_by");
    shape.cash_book = has_table_in_src(src, "cash_book");
    shape.budget_plan = has_table_in_src(src, "budget_plan");
    std::vector<Copy> copies = plan_copies(shape);
    TRY_S(check_source(src, copies));
    return copies;
}

const char* const kEmptied[] = {"journal_details", "journal_entries",         "cash_book",        "donations",
                                "expenses",        "member_annual_donations", "members",          "account_structure",
                                "budget_plan",     "church_settings",         "donation_receipts"};
const char* const kCounters[] = {"members",         "donations", "expenses",          "journal_entries",
                                 "journal_details", "cash_book", "account_structure", "budget_plan"};

// The rows of one copy, in ascending id, read from the source's connection
// (values mapped there) and written into the live books.
Status copy_rows(Db& src, Db& db, const Copy& copy) {
    std::string names, exprs, places;
    for (const Col& col : copy.cols) {
        names += (names.empty() ? "" : ", ") + col.name;
        exprs += (exprs.empty() ? "" : ", ") + col.expr;
        places += places.empty() ? "?" : ", ?";
    }
    Stmt read = TRY(src.prepare("SELECT " + exprs + " FROM main." + copy.table + " ORDER BY id"));
    Stmt write = TRY(db.prepare(std::string(copy.replace ? "INSERT OR REPLACE" : "INSERT") + " INTO main." +
                                copy.table + " (" + names + ") VALUES (" + places + ")"));
    while (TRY(read.step())) {
        TRY_S(write.bind_row(read));
        TRY(write.step());
        TRY_S(write.reset());
    }
    return {};
}

// Each table's counter holds its largest id; failures are ignored.
void repair_counters(Db& db) {
    for (const char* t : kCounters) {
        auto max = db.opt_i64(std::string("SELECT MAX(id) FROM main.") + t);
        if (!max.ok() || !max.value()) continue;
        (void)db.run("DELETE FROM main.sqlite_sequence WHERE name = ?", {std::string(t)});
        (void)db.run("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)", {std::string(t), *max.value()});
    }
}

// Empties and refills the live books in one transaction; returns the safety
// copy, taken under the transaction's write lock before it commits.
// Whatever the live file holds that the program does not make goes first, so
// nothing can change or swallow a copied row, and the books keep the
// program's own schema alone.
Result<fs::path> replace_books(Ctx& c, Db& src, const std::vector<Copy>& copies) {
    Db& db = c.db();
    // On settled books: the mark is the replaced book's, and the imported
    // balances are taken as they are.
    auto tx = TRY(c.settled_transaction());
    TRY_S(empty_own_tables(db, kEmptied));
    for (const Copy& copy : copies) TRY_S(copy_rows(src, db, copy));
    repair_counters(db);
    fs::path safety = TRY(safety_copy(c.app.db_path, c.root(), kBeforeImportPrefix));
    TRY_S(tx.commit());
    return safety;
}

Result<Reply> import_v31_db(Ctx& c) {
    Upload taken = TRY(take_upload(c, kImportUpload));
    auto opened = Db::open(taken.path().string(), Db::kReadOnlyFlags);
    if (!opened.ok()) return refused_upload(opened.text());
    Db& src = *opened.value();
    std::vector<Copy> copies = TRY(inspect_source(src));
    Db& db = c.db();
    ForeignKeysOff checks_off = TRY(ForeignKeysOff::begin(db));
    // Damage met in the source is refused as the upload's (its own checks
    // passed, and the copy may still meet damage that they do not look for,
    // such as an index that names rows the table lacks); damage met on the
    // live books is theirs, and the router ends their connection.
    Result<fs::path> imported = replace_books(c, src, copies);
    if (!imported.ok() && src.met_damage()) imported = refused_upload(imported.text());
    fs::path safety = TRY(then_closed(std::move(imported), checks_off.restore()));
    return Reply(json{{"after_counts", table_counts(db, {"members", "donations", "expenses", "journal_entries",
                                                         "cash_book", "account_structure"})},
                      {"backup_file", safety.string()},
                      {"data_period", data_period(db)},
                      {"message", "V3.1 DB를 V4.2 형식으로 성공적으로 가져왔습니다."},
                      {"success", true}});
}

}  // namespace

void bind_import_v31_routes(RouteBinder& r) { r.on("POST /api/backup/import-v31", import_v31_db); }

}  // namespace selvane
