// Opening the database: the schema it builds, migrations, idempotence and the
// integrity probe.
#include <chrono>
#include <fstream>
#include <thread>

#include "api/fields.h"
#include "main/open_books.h"
#include "store/errors.h"
#include "store/queries.h"
#include "store/schema.h"
#include "support/app_support.h"

using namespace selvane;
using selvane::testing::AppFixture;
using selvane::testing::make_temp_dir;
namespace fs = std::filesystem;

namespace {

// "name type notnull default pk" per column, as the engine reports them.
std::string columns_of(Db& db, const std::string& table) {
    auto rows = qs(db, "PRAGMA table_info(" + table + ")");
    std::string out;
    for (const json& r : rows.value()) {
        out += r["name"].get<std::string>() + " " + r["type"].get<std::string>();
        if (r["notnull"] == 1) out += " NN";
        if (!r["dflt_value"].is_null()) out += " =" + r["dflt_value"].get<std::string>();
        if (r["pk"] == 1) out += " PK";
        out += ";";
    }
    return out;
}

// Tests run against the fixture's database, which already holds the full schema.
class SchemaTest : public AppFixture {};

// All twelve tables, compared column by column with types, constraints and defaults in declaration
// order, so a renamed, reordered or retyped column fails here.
TEST_F(SchemaTest, NewFileGetsEveryTableColumnByColumn) {
    struct Case {
        const char* table;
        const char* columns;
    } cases[] = {
        {"account_structure",
         "id INTEGER PK;account_code TEXT NN;account_name TEXT NN;account_type TEXT NN;gwan_code TEXT NN;"
         "hang_code TEXT;mok_code TEXT;level INTEGER NN;parent_id INTEGER;is_active INTEGER =1;"
         "sort_order INTEGER =0;description TEXT;created_date TEXT =CURRENT_TIMESTAMP;"},
        {"budget_plan",
         "id INTEGER PK;account_id INTEGER NN;budget_year INTEGER NN;budget_type TEXT ='annual';"
         "planned_amount REAL NN =0;jan_amount REAL =0;feb_amount REAL =0;mar_amount REAL =0;apr_amount REAL =0;"
         "may_amount REAL =0;jun_amount REAL =0;jul_amount REAL =0;aug_amount REAL =0;sep_amount REAL =0;"
         "oct_amount REAL =0;nov_amount REAL =0;dec_amount REAL =0;notes TEXT;created_date TEXT =CURRENT_TIMESTAMP;"},
        {"members",
         "id INTEGER PK;member_code TEXT NN;name TEXT NN;phone TEXT;address TEXT;birth_date TEXT;baptism_date TEXT;"
         "join_date TEXT;family_head_id INTEGER;family_relation TEXT;is_active INTEGER =1;notes TEXT;"
         "created_date TEXT =CURRENT_TIMESTAMP;photo_path TEXT;resident_number TEXT;"},
        {"journal_entries",
         "id INTEGER PK;entry_date TEXT NN;entry_number TEXT NN;description TEXT NN;total_amount REAL NN;"
         "entry_type TEXT NN;reference_type TEXT;reference_id INTEGER;is_approved INTEGER =0;"
         "created_date TEXT =CURRENT_TIMESTAMP;"},
        {"journal_details",
         "id INTEGER PK;journal_id INTEGER NN;account_id INTEGER NN;debit_amount REAL =0;credit_amount REAL =0;"
         "description TEXT;line_order INTEGER =1;"},
        {"donations",
         "id INTEGER PK;donation_date TEXT NN;member_id INTEGER;donor_name TEXT;account_id INTEGER NN;amount REAL NN;"
         "payment_method TEXT ='cash';receipt_number TEXT;worship_service TEXT;is_anonymous INTEGER =0;"
         "is_tax_deductible INTEGER =1;memo TEXT;journal_id INTEGER;created_date TEXT =CURRENT_TIMESTAMP;"},
        {"expenses",
         "id INTEGER PK;expense_date TEXT NN;account_id INTEGER NN;amount REAL NN;vendor_name TEXT;description TEXT NN;"
         "payment_method TEXT ='cash';receipt_number TEXT;approval_status TEXT ='pending';approved_by TEXT;"
         "approved_date TEXT;memo TEXT;journal_id INTEGER;created_date TEXT =CURRENT_TIMESTAMP;"},
        {"cash_book",
         "id INTEGER PK;transaction_date TEXT NN;transaction_type TEXT NN;description TEXT NN;income_amount REAL =0;"
         "expense_amount REAL =0;balance REAL NN;reference_type TEXT;reference_id INTEGER;memo TEXT;"
         "journal_id INTEGER;created_date TEXT =CURRENT_TIMESTAMP;"},
        {"church_settings",
         "id INTEGER PK;setting_key TEXT NN;setting_value TEXT;created_date TEXT =CURRENT_TIMESTAMP;"
         "updated_date TEXT =CURRENT_TIMESTAMP;"},
        {"member_annual_donations", "id INTEGER PK;member_id INTEGER NN;tax_year INTEGER NN;total_amount REAL =0;"},
        {"donation_receipts",
         "id INTEGER PK;receipt_number TEXT NN;member_id INTEGER NN;tax_year INTEGER NN;total_amount REAL NN;"
         "issue_date TEXT NN;status TEXT ='issued';memo TEXT;"},
        {"system_settings", "id INTEGER PK;setting_key TEXT NN;setting_value TEXT;"},
    };
    for (const Case& c : cases) EXPECT_EQ(columns_of(db(), c.table), c.columns) << c.table;

    // AUTOINCREMENT everywhere but system_settings; unique keys where declared.
    auto sql =
        qs(db(), "SELECT name, sql FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    // Twelve user tables; the name filter drops the engine's own sqlite_ tables, such as the
    // sequence table that AUTOINCREMENT creates.
    ASSERT_EQ(sql.value().size(), 12u);
    for (const json& t : sql.value()) {
        // Checked on the stored CREATE text, since table_info does not report AUTOINCREMENT.
        bool autoinc = t["sql"].get<std::string>().find("AUTOINCREMENT") != std::string::npos;
        EXPECT_EQ(autoinc, t["name"] != "system_settings") << t["name"];
    }
    auto uniques =
        qs(db(),
           "SELECT m.name t, group_concat(ii.name) cols FROM sqlite_master m, pragma_index_list(m.name) il,"
           " pragma_index_info(il.name) ii WHERE m.type='table' AND il.\"unique\"=1 GROUP BY il.name ORDER BY 1, 2");
    std::string u;
    for (const json& r : uniques.value()) u += r["t"].get<std::string>() + ":" + r["cols"].get<std::string>() + " ";
    EXPECT_EQ(u,
              "account_structure:account_code church_settings:setting_key donation_receipts:receipt_number "
              "journal_entries:entry_number member_annual_donations:member_id,tax_year members:member_code "
              "system_settings:setting_key ");
}

// Only indexes with stored SQL, which leaves out the engine's automatic ones, in sqlite_master
// rowid order.
TEST_F(SchemaTest, EighteenIndexesWithTheirExpressions) {
    auto rows =
        qs(db(), "SELECT name, tbl_name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY rowid");
    ASSERT_TRUE(rows.ok());
    // Each stored as declared, in this order: the expressions exactly as the readers write them.
    std::vector<std::string> got;
    for (const json& r : rows.value()) got.push_back(r["sql"].get<std::string>());
    std::vector<std::string> want = {
        "CREATE INDEX idx_donations_date ON donations(donation_date)",
        "CREATE INDEX idx_expenses_date ON expenses(expense_date)",
        "CREATE INDEX idx_cash_book_date ON cash_book(transaction_date)",
        "CREATE INDEX idx_donations_date_expr ON donations(substr(donation_date,1,10), id)",
        "CREATE INDEX idx_donations_member_date_expr ON donations(member_id, substr(donation_date,1,10), id)",
        "CREATE INDEX idx_donations_account_date_expr ON donations(account_id, substr(donation_date,1,10))",
        "CREATE INDEX idx_expenses_date_expr ON expenses(substr(expense_date,1,10), id)",
        "CREATE INDEX idx_expenses_account_date_expr ON expenses(account_id, substr(expense_date,1,10))",
        "CREATE INDEX idx_cash_book_date_expr ON cash_book(substr(transaction_date,1,10), id)",
        "CREATE INDEX idx_cash_book_ref ON cash_book(reference_type, reference_id)",
        "CREATE INDEX idx_journal_entries_ref ON journal_entries(reference_type, reference_id)",
        "CREATE INDEX idx_journal_details_journal ON journal_details(journal_id)",
        "CREATE INDEX idx_journal_details_account ON journal_details(account_id)",
        "CREATE INDEX idx_members_family_head ON members(family_head_id)",
        "CREATE INDEX idx_members_active_name ON members(is_active, name, id)",
        "CREATE INDEX idx_budget_plan_account_year ON budget_plan(account_id, budget_year)",
        "CREATE INDEX idx_donation_receipts_member_year ON donation_receipts(member_id, tax_year)",
        "CREATE INDEX idx_donation_receipts_year_number ON donation_receipts(tax_year, receipt_number)",
    };
    EXPECT_EQ(got, want);
    // A range filter on the first ten characters is served by the expression index.
    auto plan = qs(db(),
                   "EXPLAIN QUERY PLAN SELECT id FROM donations WHERE substr(donation_date,1,10) BETWEEN '2024-01-01' "
                   "AND '2024-12-31' ORDER BY substr(donation_date,1,10), id");
    // The plan must name idx_donations_date_expr, so both the range and the ordering use the
    // expression index.
    EXPECT_NE(plan.value().dump().find("idx_donations_date_expr"), std::string::npos) << plan.value().dump();
}

// Settings each connection must carry: WAL journal, synchronous 1 (NORMAL), foreign keys on, and a
// 5000 ms wait on a busy lock.
TEST_F(SchemaTest, PragmasAreInForce) {
    EXPECT_EQ(db().one_text("PRAGMA journal_mode").value(), "wal");
    EXPECT_EQ(db().one_i64("PRAGMA synchronous").value(), 1);
    EXPECT_EQ(db().one_i64("PRAGMA foreign_keys").value(), 1);
    EXPECT_EQ(db().one_i64("PRAGMA busy_timeout").value(), 5000);
    // The log's checkpoint threshold, also after a commit that held the
    // checkpoint back.
    EXPECT_EQ(db().one_i64("PRAGMA wal_autocheckpoint").value(), Db::kCheckpointPages);
    // A transaction is opened and carried on through commit_and_begin before the threshold is read
    // again.
    auto tx = Transaction::begin(db());
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(tx.value().commit_and_begin().ok());
    EXPECT_EQ(db().one_i64("PRAGMA wal_autocheckpoint").value(), Db::kCheckpointPages);
}

// Two more openings leave every schema object's SQL unchanged and keep the stored row, its
// non-ASCII name read back intact.
TEST_F(SchemaTest, ReopeningChangesNothing) {
    ASSERT_TRUE(db().exec("INSERT INTO members(member_code, name) VALUES('M0001', '홍길동')").ok());
    std::string before = qs(db(), "SELECT type, name, sql FROM sqlite_master ORDER BY name").value().dump();
    reopen();
    reopen();
    EXPECT_EQ(qs(db(), "SELECT type, name, sql FROM sqlite_master ORDER BY name").value().dump(), before);
    EXPECT_EQ(db().one_text("SELECT name FROM members").value(), "홍길동");
}

// An older file whose members table lacks photo_path and resident_number and whose
// donation_receipts table lacks memo; open_books must add the three columns as TEXT without
// touching the existing row.
TEST(SchemaMigration, OldFileGainsTheThreeColumnsAsText) {
    fs::path dir = make_temp_dir("migrate");
    fs::path path = dir / "enhanced_parish_ledger.db";
    {
        auto old = Db::open(path.string());
        ASSERT_TRUE(old.ok());
        ASSERT_TRUE(
            old.value()
                ->exec(
                    "CREATE TABLE members (id INTEGER PRIMARY KEY AUTOINCREMENT, member_code TEXT UNIQUE NOT NULL,"
                    " name TEXT NOT NULL, phone TEXT, address TEXT, birth_date TEXT, baptism_date TEXT, join_date TEXT,"
                    " family_head_id INTEGER, family_relation TEXT, is_active INTEGER DEFAULT 1, notes TEXT,"
                    " created_date TEXT DEFAULT CURRENT_TIMESTAMP);"
                    "CREATE TABLE donation_receipts (id INTEGER PRIMARY KEY AUTOINCREMENT, receipt_number TEXT UNIQUE "
                    "NOT NULL,"
                    " member_id INTEGER NOT NULL, tax_year INTEGER NOT NULL, total_amount REAL NOT NULL,"
                    " issue_date TEXT NOT NULL, status TEXT DEFAULT 'issued');"
                    "INSERT INTO members(member_code, name) VALUES ('M0001', 'A');")
                .ok());
    }
    auto db = open_books(path.string());
    ASSERT_TRUE(db.ok()) << db.text();
    // Cutting the column list at photo_path shows that the two new columns come last, in this
    // order.
    EXPECT_EQ(columns_of(*db.value(), "members").substr(columns_of(*db.value(), "members").find("photo_path")),
              "photo_path TEXT;resident_number TEXT;");
    // memo follows status, the last column the old table had.
    EXPECT_NE(columns_of(*db.value(), "donation_receipts").find("status TEXT ='issued';memo TEXT;"), std::string::npos);
    EXPECT_EQ(db.value()->one_text("SELECT name FROM members").value(), "A");
    // The other tables were created as well.
    EXPECT_EQ(db.value()
                  ->one_i64("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")
                  .value(),
              12);
    db.value().reset();
    fs::remove_all(dir);
}

// Copying the database, log and shared-memory files from an open connection gives a healthy file
// with committed rows still in its log; setup_app must open it, see that row and make no backups
// folder.
TEST(SchemaProbe, HotWriteAheadLogOfAHealthyFileSurvives) {
    fs::path live = make_temp_dir("hotwal-live");
    fs::path crashed = make_temp_dir("hotwal-copy");
    {
        auto db = open_books((live / "enhanced_parish_ledger.db").string());
        ASSERT_TRUE(db.ok());
        // With automatic checkpoints off, the insert stays in the log and does not reach the main
        // file.
        ASSERT_TRUE(db.value()
                        ->exec("PRAGMA wal_autocheckpoint=0;"
                               "INSERT INTO members(member_code, name) VALUES ('M0001', 'in the log');")
                        .ok());
        // Copy the files while the connection is open: what a crash leaves behind.
        for (const char* name :
             {"enhanced_parish_ledger.db", "enhanced_parish_ledger.db-wal", "enhanced_parish_ledger.db-shm"})
            fs::copy_file(live / name, crashed / name);
        // A non-empty log confirms there is something to recover.
        ASSERT_GT(fs::file_size(crashed / "enhanced_parish_ledger.db-wal"), 0u);
    }
    auto app = setup_app(crashed);
    ASSERT_TRUE(app.ok()) << app.text();
    EXPECT_EQ(app.value()->db->one_text("SELECT name FROM members").value(), "in the log");
    EXPECT_FALSE(fs::exists(crashed / "backups"));
    app.value().reset();
    fs::remove_all(live);
    fs::remove_all(crashed);
}

// Writes garbage over the root page of a filled table: the probe then reports damage.
void damage_a_table(const fs::path& path) {
    int64_t root_page = 0, page_size = 0;
    {
        auto db = open_books(path.string());
        ASSERT_TRUE(db.ok());
        // 3000 rows of 100 characters fill many pages, and the TRUNCATE checkpoint moves them all
        // into the main file and empties the log, so the damage written below lands where the
        // probe reads.
        ASSERT_TRUE(db.value()
                        ->exec("CREATE TABLE junk(x TEXT); WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM "
                               "n WHERE k < 3000)"
                               " INSERT INTO junk SELECT printf('%0100d', k) FROM n; PRAGMA wal_checkpoint(TRUNCATE);")
                        .ok());
        // The root page number and the page size locate the table's first page in the file.
        root_page = db.value()->one_i64("SELECT rootpage FROM sqlite_master WHERE name='junk'").value();
        page_size = db.value()->one_i64("PRAGMA page_size").value();
    }
    // Opened for reading and writing so the file is overwritten in place, not truncated.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // Pages count from 1, so page n starts at (n-1) times the page size: root page 3 with
    // 4096-byte pages starts at 8192, and adding 100 puts the 200 garbage bytes at 8292.
    f.seekp((root_page - 1) * page_size + 100);
    std::string garbage(200, '\x7f');
    f.write(garbage.data(), garbage.size());
}

// Books that still fail the probe once their side files are set aside are
// not opened: the opening fails with the damaged-books text and the engine's
// verdict of damage, and the file stays as it is.
TEST(SchemaProbe, DamagedFileIsNotOpenedOnceItsSideFilesAreSetAside) {
    fs::path dir = make_temp_dir("damaged");
    fs::path path = dir / "enhanced_parish_ledger.db";
    // The helper's ASSERTs only return from the helper, so ASSERT_NO_FATAL_FAILURE stops this test
    // if one of them failed.
    ASSERT_NO_FATAL_FAILURE(damage_a_table(path));
    // A stale shared-memory file that the opening must set aside.
    std::ofstream(dir / "enhanced_parish_ledger.db-shm") << "stale";
    {
        auto probe = Db::open(path.string());
        // Confirms the engine sees the damage before open_books is tried.
        ASSERT_NE(probe.value()->one_text("PRAGMA quick_check(1)").value(), "ok");
    }
    auto bytes = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The bytes before opening, to show that open_books leaves the file unchanged.
    const std::string damaged = bytes();
    auto db = open_books(path.string());
    ASSERT_FALSE(db.ok());
    EXPECT_EQ(db.text(), kDamagedBooks);
    // The error flags damage as well as carrying the text.
    EXPECT_TRUE(db.error().damage);
    EXPECT_TRUE(bytes() == damaged);
    // The stale side file no longer sits beside the books.
    EXPECT_FALSE(fs::exists(dir / "enhanced_parish_ledger.db-shm"));
    fs::remove_all(dir);
}

// The damaged file is also open in another connection with committed work in its log; open_books
// must still refuse it, but leave both side files and make no backups folder, and the other
// connection must still read its row.
TEST(SchemaProbe, SideFilesInUseByAnotherConnectionAreLeftAlone) {
    fs::path dir = make_temp_dir("damaged-busy");
    fs::path path = dir / "enhanced_parish_ledger.db";
    damage_a_table(path);
    // Another copy of the program has the file open, with committed work in its log.
    auto other = Db::open(path.string());
    ASSERT_TRUE(other.ok());
    // kPragmaBatch runs first, then automatic checkpoints are turned off so the insert stays in
    // the log.
    ASSERT_TRUE(other.value()
                    ->exec(std::string(kPragmaBatch) +
                           "PRAGMA wal_autocheckpoint=0;"
                           "INSERT INTO members(member_code, name) VALUES ('M0001', 'in the log');")
                    .ok());
    // The other connection sees the damage too.
    ASSERT_NE(other.value()->one_text("PRAGMA quick_check(1)").value(), "ok");
    ASSERT_GT(fs::file_size(dir / "enhanced_parish_ledger.db-wal"), 0u);

    auto db = open_books(path.string());
    ASSERT_FALSE(db.ok());
    EXPECT_TRUE(db.error().damage);
    EXPECT_TRUE(fs::exists(dir / "enhanced_parish_ledger.db-wal"));
    EXPECT_TRUE(fs::exists(dir / "enhanced_parish_ledger.db-shm"));
    EXPECT_FALSE(fs::exists(dir / "backups"));
    EXPECT_EQ(other.value()->one_text("SELECT name FROM members").value(), "in the log");
    other.value().reset();
    fs::remove_all(dir);
}

// Another connection holds an exclusive transaction that a thread commits after 300 ms; open_books
// must wait for the lock rather than fail, and still end in WAL mode.
TEST(SchemaOpen, WaitsForALockHeldByAnotherConnection) {
    fs::path dir = make_temp_dir("locked");
    fs::path path = dir / "enhanced_parish_ledger.db";
    auto other = Db::open(path.string());
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(other.value()->exec("CREATE TABLE t(x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);").ok());
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (void)other.value()->exec("COMMIT");
    });
    // Called while the lock is still held; joining only afterwards is what makes this call wait on
    // the lock.
    auto db = open_books(path.string());
    release.join();
    ASSERT_TRUE(db.ok()) << db.text();
    EXPECT_EQ(db.value()->one_text("PRAGMA journal_mode").value(), "wal");
    // Both connections are closed before the folder is removed.
    db.value().reset();
    other.value().reset();
    fs::remove_all(dir);
}

}  // namespace
