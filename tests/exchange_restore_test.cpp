/*
 * Tests restoring the books from an uploaded file, resetting them to a clean state and importing,
 * all through the fixture's API calls. RestoreTest seeds the live books, makes a fresh backup
 * through /api/backup/save when a test needs one, and compares fingerprints before and after each
 * step; leftovers lists stray files in the data root. A refused upload must leave the fingerprint,
 * the schema and the live file's bytes unchanged and make no safety copy. An upload that lands
 * must hold exactly the schema of a freshly created book with the upload's rows, and take new
 * writes, some of them from a second app on the same data root. Further tests cover page sizes and
 * journal modes, size limits, scratch files of processes that are gone, and where safety copies
 * go.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <thread>
#include <set>

#include "support/exchange_support.h"
#include "store/base64.h"
#include "store/schema.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

class RestoreTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        seed_books(db());
    }
    // The program still answers requests and can write.
    void expect_working() {
        EXPECT_TRUE(call("GET", "/api/backup/info").ok());
        // A count on a seeded table shows the connection itself is open and readable, not only the
        // request route.
        auto n = db().one_i64("SELECT COUNT(*) FROM account_structure");
        EXPECT_TRUE(n.ok()) << n.text();
    }
    // Returns the bytes of a backup the program itself saved, so an upload of them is exactly what
    // a user would restore.
    std::string backup_bytes() {
        json saved = ok("POST", "/api/backup/save");
        return slurp(saved["saved_path"].get<std::string>());
    }
    // Files in the data root besides the live database and its folders.
    std::vector<std::string> leftovers() {
        // Names that start with the live database's name, its -wal and -shm among them, are
        // skipped unless they contain before-restore, so a previous file set aside beside the live
        // one counts as a leftover.
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(root_)) {
            std::string n = e.path().filename().string();
            if (n.rfind("enhanced_parish_ledger.db", 0) == 0 && n.find("before-restore") == std::string::npos) continue;
            if (e.is_directory()) continue;
            out.push_back(n);
        }
        return out;
    }
};

TEST_F(RestoreTest, RoundTripBringsBackTheBackedUpBooks) {
    std::string saved = backup_bytes();
    std::string before = fingerprint(db());
    json period_before = ok("GET", "/api/settings/data-period");
    // The live books now differ from the backup, with no offerings and a third member, so the
    // safety copy can be told apart from the restored books.
    sql(db(), "DELETE FROM donations; INSERT INTO members (member_code, name) VALUES ('M0003', '나중교인');");
    json r = ok("POST", "/api/backup/restore", nullptr, nullptr, upload(saved));
    EXPECT_EQ(r["message"], "Database restored");
    EXPECT_EQ(r["success"], true);
    EXPECT_EQ(r["data_period"]["counts"], period_before["counts"]);
    EXPECT_EQ(r["data_period"], ok("GET", "/api/settings/data-period"));
    EXPECT_EQ(fingerprint(db()), before);
    // The safety copy holds the books as they were just before the restore.
    std::string safety = r["backup_file"];
    // The name ends with the date in eight digits, the time in six, and an optional _n that keeps
    // copies made within one second apart.
    EXPECT_TRUE(std::regex_search(safety, std::regex(R"(/backups/backup_before_restore_\d{8}_\d{6}(_\d+)?\.db$)")));
    auto copy = Db::open(safety);
    ASSERT_TRUE(copy.ok());
    // Three members, the two seeded ones and the one added, and no offerings: the books as they
    // were just before the restore.
    EXPECT_EQ(count(*copy.value(), "members"), 3);
    EXPECT_EQ(count(*copy.value(), "donations"), 0);
    // The message after << is evaluated only when the expectation fails, so front() is only called
    // on a list that has an element.
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    // The new connection serves later requests and survives a restart.
    expect_working();
    reopen();
    EXPECT_EQ(fingerprint(db()), before);
}

// Another copy of the program is in the middle of a write when the restore
// begins: the restore waits for it, and the safety copy holds that write.
TEST_F(RestoreTest, SafetyCopyHoldsTheWriteAnotherCopyWasMaking) {
    std::string saved = backup_bytes();
    std::string before = fingerprint(db());
    // A raw SQLite connection to the live file, standing for another copy of the program, outside
    // the app's Db wrapper.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((root_ / "enhanced_parish_ledger.db").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once and the insert stays uncommitted, so the
    // restore starts while another writer holds the lock.
    ASSERT_EQ(
        sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO members (member_code, name) VALUES ('M0009', '다른복사본');",
                     nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(other);
    // The committer starts its 800 ms wait only once the main thread is about to call the restore.
    std::atomic<bool> started{false};
    int commit_rc = -1;
    std::thread committer([&] {
        while (!started) std::this_thread::yield();
        // Well inside the five seconds a writer waits for a lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        commit_rc = sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    started = true;
    // The restore must wait on the lock until the commit at about 800 ms, then take its safety
    // copy with that row in it.
    auto r = call("POST", "/api/backup/restore", nullptr, nullptr, upload(saved));
    committer.join();
    sqlite3_close(other);
    EXPECT_EQ(commit_rc, SQLITE_OK);
    ASSERT_TRUE(r.ok()) << r.text();
    // The restored books equal the backup, so the other copy's member survives only in the safety
    // copy.
    EXPECT_EQ(fingerprint(db()), before);
    auto copy = Db::open(r.value()["backup_file"].get<std::string>());
    ASSERT_TRUE(copy.ok());
    // count places its argument into its query as the table name, so a WHERE clause can be
    // appended to it.
    EXPECT_EQ(count(*copy.value(), "members WHERE name = '다른복사본'"), 1);
}

TEST_F(RestoreTest, BadUploadsChangeNothing) {
    struct Case {
        const char* what;
        json files;
        std::string error;
    };
    std::string garbage(9000, 'x');
    // A null files value is refused the same way as an empty list.
    const Case cases[] = {
        {"no file", json::array(), "No database file uploaded"},
        {"no files key", nullptr, "No database file uploaded"},
        {"invalid base64", json::array({json{{"filename", "a.db"}, {"content_base64", "@@@@"}}}),
         base64_decode("@@@@").text()},
        {"garbage", upload(garbage),
         "The uploaded file is damaged or is not this program's books: file is not a database"},
        {"empty upload", upload(""), "The uploaded database is empty"},
    };
    const std::string before = fingerprint(db());
    // The live file's raw bytes, a stricter check than the fingerprint that nothing was written to
    // it.
    const std::string live_bytes_before = slurp(root_ / "enhanced_parish_ledger.db");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(err("POST", "/api/backup/restore", nullptr, nullptr, c.files), c.error);
        EXPECT_EQ(fingerprint(db()), before);
        // The scratch name the upload is written to must not stay behind after any refusal.
        EXPECT_FALSE(fs::exists(root_ / "uploaded_restore.db"));
        expect_working();
    }
    EXPECT_EQ(slurp(root_ / "enhanced_parish_ledger.db"), live_bytes_before);
    // Refused uploads make no safety copies.
    EXPECT_FALSE(fs::exists(root_ / "backups") && !fs::is_empty(root_ / "backups"));
}

// SQL that turns a backup of these books into a hostile or foreign file.
struct Tampering {
    const char* what;
    const char* sql;
    std::string error;
};

// Each upload is a real backup changed by SQL, so it is a valid database that is refused only for
// what it holds.
TEST_F(RestoreTest, UploadsThatAreNotThisProgramsOwnBooksAreRefused) {
    const std::string saved = backup_bytes();
    // With all six of those tables dropped, the first case's refusal names account_structure.
    const Tampering cases[] = {
        {"a browser history",
         "DROP TABLE account_structure; DROP TABLE members; DROP TABLE donations; DROP TABLE expenses; "
         "DROP TABLE journal_entries; DROP TABLE journal_details; CREATE TABLE moz_places (id INTEGER PRIMARY KEY, "
         "url TEXT); INSERT INTO moz_places (url) VALUES ('https://example.org/');",
         "The uploaded database is not this program's books: the table account_structure is missing"},
        {"books without offerings", "DROP TABLE donations;",
         "The uploaded database is not this program's books: the table donations is missing"},
    };
    const std::string before = fingerprint(db());
    const std::string live_bytes_before = slurp(root_ / "enhanced_parish_ledger.db");
    fs::path work = make_temp_dir("tampered");
    for (const Tampering& t : cases) {
        SCOPED_TRACE(t.what);
        fs::path file = work / "tampered.db";
        spit(file, saved);
        {
            auto tampered = Db::open(file.string());
            ASSERT_TRUE(tampered.ok());
            sql(*tampered.value(), t.sql);
        }
        // The backups folder is cleared on each pass, so the check below sees only what this
        // refused restore made.
        fs::remove_all(root_ / "backups");
        EXPECT_EQ(err("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(file))), t.error);
        EXPECT_EQ(fingerprint(db()), before);
        EXPECT_FALSE(fs::exists(root_ / "backups") && !fs::is_empty(root_ / "backups"));
        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
        expect_working();
    }
    EXPECT_EQ(slurp(root_ / "enhanced_parish_ledger.db"), live_bytes_before);
    // After a restart the books still match, so nothing on disk changed either.
    reopen();
    EXPECT_EQ(fingerprint(db()), before);
    fs::remove_all(work);
}

// The engine's schema table of a book, one line an object.
std::vector<std::string> schema_lines(Db& db) {
    // Sorted by name, so two books compare as lists however their objects were created; the stored
    // SQL text is compared as it is, so any difference in a definition's wording counts.
    std::vector<std::string> out;
    auto st = db.prepare("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    EXPECT_TRUE(st.ok()) << st.text();
    while (st.ok() && st->step().value())
        out.push_back(st->as_text(0) + "|" + st->as_text(1) + "|" + st->as_text(2) + "|" + st->as_text(3));
    return out;
}

// The schema of a book the program creates afresh.
std::vector<std::string> fresh_schema() {
    // Starts a new app in a scratch folder and lists its schema; the braces close the app before
    // the folder is removed. An app that fails to start yields an empty list, which callers assert
    // against.
    fs::path dir = make_temp_dir("fresh-book");
    std::vector<std::string> out;
    {
        auto app = setup_app(dir);
        EXPECT_TRUE(app.ok()) << app.text();
        if (app.ok()) out = schema_lines(*app.value()->db);
    }
    fs::remove_all(dir);
    return out;
}

// Changes a book's schema text behind the engine's back, as another program
// can; the next connection reads the changed text.
std::string schema_edit(const std::string& update) {
    // Puts the given update between turning writable_schema on and off, so writing to
    // sqlite_master is allowed only for that statement.
    return "PRAGMA writable_schema=ON; " + update + " PRAGMA writable_schema=OFF;";
}

// Whatever an uploaded file's schema holds, a restore either refuses it with
// a clear text and leaves the books as they were, or lands exactly the
// program's own schema with the upload's rows; then an offering entered in
// another copy of the program is stored once, as entered, and can be deleted.
TEST_F(RestoreTest, RestoredBooksHoldOnlyTheProgramsOwnSchema) {
    const std::string saved = backup_bytes();
    const std::string backed_up = fingerprint(db());
    const std::vector<std::string> fresh = fresh_schema();
    ASSERT_FALSE(fresh.empty());
    // Rebuilds donations with a few plain columns and no constraints, so rows the program's form
    // would refuse can be stored in the upload.
    const std::string kDonationsRebuilt =
        "ALTER TABLE donations RENAME TO d_old; CREATE TABLE donations (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "donation_date TEXT, member_id INTEGER, account_id INTEGER, amount REAL, journal_id INTEGER); INSERT INTO "
        "donations SELECT id, donation_date, member_id, account_id, amount, journal_id FROM d_old; DROP TABLE d_old;";
    // Rebuilds members with only three columns and no uniqueness on member_code.
    const std::string kMembersRebuilt =
        "ALTER TABLE members RENAME TO m_old; CREATE TABLE members (id INTEGER PRIMARY KEY, member_code TEXT, name "
        "TEXT); INSERT INTO members SELECT id, member_code, name FROM m_old; DROP TABLE m_old;";
    struct Case {
        const char* what;
        std::string tampering;       // run on a copy of the backup
        std::string refused;         // the refusal, or empty when the restore lands
        std::string rows = "";       // the books' fingerprint after it lands; empty: the backup's
        const char* file = nullptr;  // "utf-16" or "older": a file of its own instead of the backup
    };
    // CREATE stores an object's type in lower case, so the upper-case spellings are made by
    // editing sqlite_master; the landing cases must drop both. The refused cases keep the backup's
    // rows but add one the program's form cannot take, or leave a definition the engine cannot
    // parse.
    const Case cases[] = {
        {"a trigger typed TRIGGER that doubles every cash-book row",
         "CREATE TRIGGER double_cash AFTER INSERT ON cash_book BEGIN INSERT INTO cash_book (transaction_date, "
         "transaction_type, description, income_amount, expense_amount, balance) VALUES (NEW.transaction_date, "
         "NEW.transaction_type, NEW.description, NEW.income_amount, NEW.expense_amount, NEW.balance); END;" +
             schema_edit("UPDATE sqlite_master SET type = 'TRIGGER' WHERE name = 'double_cash';"),
         ""},
        {"a trigger typed trigger that makes every offering tenfold",
         "CREATE TRIGGER tenfold AFTER INSERT ON donations BEGIN UPDATE donations SET amount = amount * 10 WHERE id = "
         "NEW.id; END;",
         ""},
        {"a view typed VIEW",
         "CREATE VIEW every_gift AS SELECT * FROM donations;" +
             schema_edit("UPDATE sqlite_master SET type = 'VIEW' WHERE name = 'every_gift';"),
         ""},
        {"a view typed view", "CREATE VIEW every_cost AS SELECT * FROM expenses;", ""},
        // The offering entered afterwards gets id 2, which a note here names.
        {"another table with a foreign key to the offerings",
         "CREATE TABLE gift_notes (id INTEGER PRIMARY KEY, donation_id INTEGER NOT NULL REFERENCES donations(id)); "
         "INSERT INTO gift_notes (donation_id) VALUES (2);",
         ""},
        {"a unique index on an expression",
         "CREATE UNIQUE INDEX one_gift_a_month ON donations(substr(donation_date, 1, 7));", ""},
        {"a unique index under the program's own name",
         "DROP INDEX idx_donations_date; CREATE UNIQUE INDEX idx_donations_date ON donations(donation_date);", ""},
        {"a check on the amount in the offerings",
         schema_edit("UPDATE sqlite_master SET sql = replace(sql, 'amount REAL NOT NULL,', 'amount REAL NOT NULL "
                     "CHECK (amount < 60000),') WHERE name = 'donations';"),
         ""},
        {"members with only some of the program's columns", kMembersRebuilt, ""},
        {"a file in UTF-16", "", "", "", "utf-16"},
        {"a file of an older version without some columns and tables", "", "",
         "account_structure=3 budget_plan=0 members=2 journal_entries=1 journal_details=1 donations=3 expenses=2 "
         "cash_book=5 church_settings=2 member_annual_donations=0 donation_receipts=0 system_settings=0 "
         "members:최옛날,정옛날",
         "older"},
        {"an offering without an amount",
         kDonationsRebuilt + "INSERT INTO donations (donation_date, account_id) VALUES ('2024-03-05', 1);",
         "The uploaded database cannot be restored: a row of donations does not fit this program's books (NOT NULL "
         "constraint failed: donations.amount)"},
        {"two members under one code",
         kMembersRebuilt + "INSERT INTO members (member_code, name) VALUES ('M0001', '쌍둥이');",
         "The uploaded database cannot be restored: a row of members does not fit this program's books (UNIQUE "
         "constraint failed: members.member_code)"},
        {"a schema the engine cannot read",
         "CREATE VIEW every_gift AS SELECT * FROM donations;" +
             schema_edit("UPDATE sqlite_master SET sql = 'CREATE VIEW every_gift AS SELEC' WHERE name = "
                         "'every_gift';"),
         "The uploaded file is damaged or is not this program's books: malformed database schema (every_gift) - "
         "near \"SELEC\": syntax error"},
    };
    // Another copy of the program, running on the same data root throughout.
    auto other = setup_app(root_);
    // The second app stays open across all cases, so after each restore its connection must see
    // the restored file rather than the one it first opened.
    ASSERT_TRUE(other.ok()) << other.text();
    AppState& other_copy = *other.value();
    fs::path work = make_temp_dir("schema-cases");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path file = work / "upload.db";
        // Removes the file and any side files left by the previous pass, so a stale log cannot be
        // read into this pass's upload.
        for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + side);
        if (c.file && std::string(c.file) == "older") {
            make_v31(file,
                     V31Shape{.photo_path = false, .resident_number = false, .cash_book = false, .budget_plan = false});
        } else if (c.file) {
            auto made = Db::open(file.string());
            ASSERT_TRUE(made.ok());
            // The encoding can only be set before the file's first table exists, so it comes
            // before init_schema builds the program's tables.
            sql(*made.value(), "PRAGMA encoding = 'UTF-16le';");
            ASSERT_TRUE(init_schema(*made.value()).ok());
            seed_books(*made.value());
            ASSERT_EQ(made.value()->one_text("PRAGMA encoding").value(), "UTF-16le");
        } else {
            spit(file, saved);
            auto tampered = Db::open(file.string());
            ASSERT_TRUE(tampered.ok());
            sql(*tampered.value(), c.tampering);
        }
        const std::string before = fingerprint(db());
        const std::vector<std::string> schema_before = schema_lines(db());
        auto r = call("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(file)));
        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
        if (!c.refused.empty()) {
            // r.value() is evaluated only when the expectation fails, that is only when r holds a
            // value.
            EXPECT_FALSE(r.ok()) << r.value().dump();
            if (!r.ok()) EXPECT_EQ(r.text(), c.refused);
            EXPECT_EQ(fingerprint(db()), before);
            EXPECT_EQ(schema_lines(db()), schema_before);
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.text();
        // The foreign triggers, views, tables and indexes are gone, and the program's own objects
        // carry its own definitions.
        EXPECT_EQ(schema_lines(db()), fresh);
        // The restored file is UTF-8 even when the upload was UTF-16.
        EXPECT_EQ(db().one_text("PRAGMA encoding").value(), "UTF-8");
        EXPECT_EQ(fingerprint(db()), c.rows.empty() ? backed_up : c.rows);
        // An offering entered in the other copy, stored once as entered.
        const int64_t account =
            db().one_i64("SELECT id FROM account_structure WHERE account_type = 'income' ORDER BY id LIMIT 1").value();
        // The offering is entered through the second app, so any trigger left in the restored file
        // would fire on its write.
        auto added = api_call(
            other_copy, "POST", "/api/donations/", nullptr,
            {{"donation_date", "2024-03-03"}, {"account_id", account}, {"amount", 80000}, {"donor_name", "홍길동"}});
        ASSERT_TRUE(added.ok()) << added.text();
        const int64_t id = added.value()["id"].get<int64_t>();
        // A surviving tenfold trigger would make the stored amount 800000 instead of 80000.
        EXPECT_EQ(db().one_f64("SELECT amount FROM donations WHERE id = ?", {id}).value(), 80000);
        EXPECT_EQ(count(db(), "cash_book WHERE reference_type = 'donation' AND reference_id = " + std::to_string(id) +
                                  " AND income_amount = 80000"),
                  1);
        // Counted again without the amount, this catches a second row such as the one double_cash
        // would add.
        EXPECT_EQ(count(db(), "cash_book WHERE reference_type = 'donation' AND reference_id = " + std::to_string(id)),
                  1);
        // In the gift_notes case a note refers to this id, so the delete going through shows that
        // table did not come back.
        auto deleted = api_call(other_copy, "DELETE", "/api/donations/" + std::to_string(id));
        EXPECT_TRUE(deleted.ok()) << deleted.text();
        EXPECT_EQ(count(db(), "donations WHERE id = " + std::to_string(id)), 0);
        EXPECT_EQ(count(db(), "cash_book WHERE reference_type = 'donation' AND reference_id = " + std::to_string(id)),
                  0);
    }
    fs::remove_all(work);
}

// A backup changed by hand in one offering, its journal lines and its
// cash-book row alike, in a counter, or without its cash book: the restore
// either refuses it with a text that names the value and leaves the books as
// they were, or lands every amount as a number, so that every screen shows
// what it shows for the backup holding those numbers, and takes a new
// offering.
TEST_F(RestoreTest, RestoreLandsOnlyValuesTheBooksCanCount) {
    // A reset empties the offerings, expenses and cash book and restarts their ids, so the cases
    // below work on three known entries.
    ok("POST", "/api/backup/reset-clean");
    // The path decides between an offering on account 1 and an expense on account 2; party serves
    // as both donor name and description, and the new row's id is returned.
    auto post = [&](const char* path, const char* day, double amount, const char* party) {
        return ok("POST", path, nullptr,
                  {{std::string(path).find("donation") != std::string::npos ? "donation_date" : "expense_date", day},
                   {"account_id", std::string(path).find("donation") != std::string::npos ? 1 : 2},
                   {"amount", amount},
                   {"donor_name", party},
                   {"description", party}})["id"]
            .get<int64_t>();
    };
    // Posted in day order, offerings first, as a rebuilt cash book posts them.
    const int64_t gift = post("/api/donations/", "2024-03-03", 1000, "김철수");
    post("/api/donations/", "2024-03-10", 25000, "이영희");
    post("/api/expenses/", "2024-03-05", 7000, "전기요금");
    const std::string saved = backup_bytes();
    // Passed to every figures request, so all screens show the same year.
    const json period = {{"start_date", "2024-01-01"}, {"end_date", "2024-12-31"}, {"year", 2024}};
    // What the screens show of the books.
    auto figures = [&] {
        json out = json::object();
        for (const char* path : {"/api/donations", "/api/expenses", "/api/cashbook", "/api/cashbook/summary",
                                 "/api/journal", "/api/reports/dashboard", "/api/reports/period",
                                 "/api/maintenance/consistency", "/api/settings/data-period"})
            out[path] = ok("GET", path, period);
        return out;
    };
    // The journal entry of the first offering, so booked_as can change its amount in the entry and
    // its lines as well.
    const int64_t journal = db().one_i64("SELECT journal_id FROM donations WHERE id = ?", {gift}).value();
    // The offering's amount as `value` (an SQL literal) wherever it is booked.
    auto booked_as = [&](const std::string& value) {
        const std::string g = std::to_string(gift), j = std::to_string(journal);
        return "UPDATE donations SET amount = " + value + " WHERE id = " + g +
               "; UPDATE journal_entries SET total_amount = " + value + " WHERE id = " + j +
               "; UPDATE journal_details SET debit_amount = " + value + " WHERE journal_id = " + j +
               " AND debit_amount > 0; UPDATE journal_details SET credit_amount = " + value +
               " WHERE journal_id = " + j + " AND credit_amount > 0; UPDATE cash_book SET income_amount = " + value +
               " WHERE reference_type = 'donation' AND reference_id = " + g + ";";
    };
    // The two refused value cases both expect this text, which names the cash-book column even
    // though the same value was written in all five places.
    const std::string kNoAmount =
        "The uploaded database cannot be restored: cash_book row 1, column income_amount, holds a value that is not "
        "an amount";
    struct Case {
        const char* what;
        std::string tampering;  // run on a copy of the backup
        std::string refused;    // the refusal, or empty when the restore lands
        std::string as = "";    // the backup it then equals: tampered with this instead
    };
    // Texts that read as a number through commas, a blank between groups, the won sign, an
    // exponent or a leading blank land as that number and must show what a backup holding the
    // plain number shows. A blob, a text that reads as no number and a counter at the largest
    // integer are refused. The backup without its cash book is compared with the untouched backup,
    // whose cash book the restore rebuilds.
    const Case cases[] = {
        {"a blob of the digits", booked_as("CAST('1000' AS BLOB)"), kNoAmount},
        {"a text that reads as no amount", booked_as("'천원'"), kNoAmount},
        {"a text with a thousands comma", booked_as("'1,000'"), "", booked_as("1000")},
        {"a text with the sign of won and a blank between the groups", booked_as("'1 000원'"), "", booked_as("1000")},
        {"a text in exponent form", booked_as("'1e3'"), "", booked_as("1000")},
        {"a text with a leading blank", booked_as("' 500'"), "", booked_as("500")},
        {"the offerings' counter at the largest integer",
         "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'donations';",
         "The uploaded database cannot be restored: the counter of donations stands at 9223372036854775807, after "
         "which no new id can be handed out"},
        {"a file without its cash book", "DROP TABLE cash_book;", "", "SELECT 1;"},
    };
    fs::path work = make_temp_dir("value-cases");
    // The upload of the backup changed by `tampering`.
    auto changed = [&](const std::string& tampering) {
        fs::path file = work / "upload.db";
        // Clears the scratch file and any side files first, so a log from the previous case is not
        // carried into this upload.
        for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + side);
        spit(file, saved);
        {
            auto tampered = Db::open(file.string());
            EXPECT_TRUE(tampered.ok());
            sql(*tampered.value(), tampering);
        }
        return upload(slurp(file));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the untouched backup, so earlier cases leave nothing behind.
        ok("POST", "/api/backup/restore", nullptr, nullptr, upload(saved));
        json expected = figures();
        // For a case that lands, expected becomes what the screens show after restoring the backup
        // changed the plain way given in as.
        if (c.refused.empty()) {
            ok("POST", "/api/backup/restore", nullptr, nullptr, changed(c.as));
            expected = figures();
        }
        const std::string before = fingerprint(db());
        const json shown_before = figures();
        auto r = call("POST", "/api/backup/restore", nullptr, nullptr, changed(c.tampering));
        if (!c.refused.empty()) {
            EXPECT_FALSE(r.ok()) << "restored";
            if (!r.ok()) EXPECT_EQ(r.text(), c.refused);
            EXPECT_EQ(fingerprint(db()), before);
            EXPECT_EQ(figures(), shown_before);
            continue;
        }
        EXPECT_TRUE(r.ok()) << r.text();
        if (!r.ok()) continue;
        EXPECT_EQ(figures(), expected);
        // Every landed amount is stored as a real number, never as text or a blob.
        EXPECT_EQ(count(db(), "donations WHERE typeof(amount) <> 'real'"), 0);
        EXPECT_EQ(count(db(), "cash_book WHERE typeof(income_amount) <> 'real'"), 0);
        auto added =
            call("POST", "/api/donations/", nullptr,
                 {{"donation_date", "2024-03-11"}, {"account_id", 1}, {"amount", 3000}, {"donor_name", "박새신"}});
        EXPECT_TRUE(added.ok()) << added.text();
        if (added.ok())
            EXPECT_EQ(count(db(),
                            "cash_book WHERE reference_type = 'donation' AND income_amount = 3000 AND "
                            "reference_id = " +
                                std::to_string(added.value()["id"].get<int64_t>())),
                      1);
    }
    fs::remove_all(work);
}

// Objects the program does not make, already in the live file (an older
// build let them in), are dropped by a reset and by an import, and objects
// under the program's names in another form are made again by its own
// definitions, rows and counters kept: the books then hold exactly the
// program's own schema and take every write in full.
TEST_F(RestoreTest, ResetAndImportLeaveOnlyTheProgramsOwnSchema) {
    // Triggers that ignore new offerings and deletes of members or zero new expenses' amounts, a
    // view, a foreign table, two unique indexes, and church_settings rebuilt with a length check
    // on its values; if any of these stayed, a write that follows would be lost, changed or
    // refused. The settings counter is set to 7 so the reset can be shown to keep it.
    const char kForeign[] =
        "CREATE TRIGGER keep_out BEFORE INSERT ON donations BEGIN SELECT RAISE(IGNORE); END;"
        "CREATE TRIGGER keep_all BEFORE DELETE ON members BEGIN SELECT RAISE(IGNORE); END;"
        "CREATE TRIGGER zero_amount AFTER INSERT ON expenses BEGIN UPDATE expenses SET amount = 0 WHERE id = NEW.id; "
        "END;"
        "CREATE VIEW everything AS SELECT * FROM donations;"
        "CREATE TABLE gift_notes (id INTEGER PRIMARY KEY, donation_id INTEGER REFERENCES donations(id));"
        "CREATE UNIQUE INDEX one_gift_a_day ON donations(substr(donation_date, 1, 10) || amount);"
        "DROP INDEX idx_expenses_date; CREATE UNIQUE INDEX idx_expenses_date ON expenses(expense_date);"
        "ALTER TABLE church_settings RENAME TO cs_old;"
        "CREATE TABLE church_settings (id INTEGER PRIMARY KEY AUTOINCREMENT, setting_key TEXT UNIQUE NOT NULL, "
        "setting_value TEXT CHECK (length(setting_value) < 5), created_date TEXT, updated_date TEXT);"
        "INSERT INTO church_settings SELECT * FROM cs_old; DROP TABLE cs_old;"
        "UPDATE sqlite_sequence SET seq = 7 WHERE name = 'church_settings';";
    const std::vector<std::string> fresh = fresh_schema();
    // The source's bytes are read into memory and the file removed, so it is not left in the data
    // root.
    fs::path v31 = root_ / "v31.db";
    make_v31(v31);
    const std::string v31_bytes = slurp(v31);
    fs::remove(v31);
    struct Case {
        const char* what;
        json files;
        const char* path;
    };
    const Case cases[] = {{"reset", nullptr, "/api/backup/reset-clean"},
                          {"import", upload(v31_bytes), "/api/backup/import-v31"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the rows the previous pass added, since the unique indexes and the length check
        // could not be created over them.
        sql(db(),
            "DELETE FROM donations WHERE donation_date = '2025-01-05';"
            "DELETE FROM expenses WHERE expense_date = '2025-01-06';"
            "DELETE FROM church_settings WHERE setting_key = 'long_note';");
        sql(db(), kForeign);
        // The reset or import runs with all those objects in place.
        ok("POST", c.path, nullptr, nullptr, c.files);
        EXPECT_EQ(schema_lines(db()), fresh);
        if (std::string(c.what) == "reset") {
            // The kept table keeps its rows and its counter.
            EXPECT_EQ(
                db().one_text("SELECT setting_value FROM church_settings WHERE setting_key = 'church_name'").value(),
                "은혜교회");
            // A counter of 7 against the table's own rows shows the reset kept it as set, not
            // recomputed.
            EXPECT_EQ(db().one_i64("SELECT seq FROM sqlite_sequence WHERE name = 'church_settings'").value(), 7);
        }
        // Two equal offerings on one day, two expenses on one date and a setting longer than five
        // characters: each would be refused, dropped or changed by one of the foreign objects.
        sql(db(),
            "INSERT INTO donations (donation_date, account_id, amount) VALUES ('2025-01-05', 11, 1000);"
            "INSERT INTO donations (donation_date, account_id, amount) VALUES ('2025-01-05', 11, 1000);"
            "INSERT INTO expenses (expense_date, account_id, amount, description) VALUES ('2025-01-06', 12, 500, "
            "'x');"
            "INSERT INTO expenses (expense_date, account_id, amount, description) VALUES ('2025-01-06', 12, 700, "
            "'y');"
            "INSERT INTO church_settings (setting_key, setting_value) VALUES ('long_note', '다섯 글자가 넘는 메모');");
        // Both 1000 offerings are stored, so nothing ignored either insert.
        EXPECT_EQ(db().one_f64("SELECT SUM(amount) FROM donations WHERE donation_date = '2025-01-05'").value(), 2000);
        // 500 plus 700 are kept as entered, not zeroed by an expense trigger.
        EXPECT_EQ(db().one_f64("SELECT SUM(amount) FROM expenses WHERE expense_date = '2025-01-06'").value(), 1200);
        // All members are deleted, which keep_all would have ignored.
        sql(db(), "DELETE FROM members;");
        EXPECT_EQ(count(db(), "members"), 0);
    }
    EXPECT_EQ(count(db(), "donations"), 5);  // the three imported and the two new ones
}

// Live books that hold full-text or r-tree tables (whose shadow tables go
// with them), or the program's tables in another form with rows the
// program's form cannot take: a reset and an import bring them back to the
// program's own schema, and a table that the step empties is emptied, never
// refused for its rows; a kept row that does not fit is refused in words of
// the program's own, and the books stay as they were.
TEST_F(RestoreTest, ResetAndImportClearVirtualTablesAndRowsTheyEmpty) {
    const std::vector<std::string> fresh = fresh_schema();
    const std::string saved = backup_bytes();
    fs::path v31 = root_ / "v31.db";
    make_v31(v31);
    const std::string v31_bytes = slurp(v31);
    fs::remove(v31);
    // Rebuilds members without the program's rule on member_code and adds a member without a code,
    // which the program's form cannot take; reset and import both empty members, so that row goes.
    const std::string kMembersWithoutCode =
        "ALTER TABLE members RENAME TO m_old; CREATE TABLE members (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "member_code TEXT, name TEXT); INSERT INTO members (id, member_code, name) SELECT id, member_code, name "
        "FROM m_old; DROP TABLE m_old; INSERT INTO members (name) VALUES ('코드없음');";
    // Rebuilds system_settings without the program's rules on setting_key and adds row 42 without
    // a key; this table's rows are kept, so the row cannot be placed and is refused.
    const std::string kSettingsWithoutKey =
        "ALTER TABLE system_settings RENAME TO s_old; CREATE TABLE system_settings (id INTEGER PRIMARY KEY, "
        "setting_key TEXT, setting_value TEXT); INSERT INTO system_settings SELECT * FROM s_old; DROP TABLE s_old; "
        "INSERT INTO system_settings (id, setting_value) VALUES (42, 'x');";
    const std::string kRefusedRow =
        "The books cannot be brought back to this program's form: the row with id 42 of system_settings does not "
        "fit this program's form of the table (a value it requires is missing, one that must be unique is "
        "repeated, or its id is not a whole number)";
    struct Case {
        const char* what;
        std::string live;     // run on the live books first
        std::string refused;  // the refusal, or empty when the step goes on
    };
    const Case cases[] = {
        {"a full-text table of the newer kind",
         "CREATE VIRTUAL TABLE notes_fts USING fts5(body); INSERT INTO notes_fts VALUES ('감사헌금');", ""},
        {"a full-text table of the older kind",
         "CREATE VIRTUAL TABLE memo_fts USING fts4(body); INSERT INTO memo_fts VALUES ('건축헌금');", ""},
        {"an r-tree", "CREATE VIRTUAL TABLE places USING rtree(id, x0, x1); INSERT INTO places VALUES (1, 0, 1);", ""},
        {"all three and a trigger on a shadow table",
         "CREATE VIRTUAL TABLE notes_fts USING fts5(body); CREATE VIRTUAL TABLE memo_fts USING fts4(body); "
         "CREATE VIRTUAL TABLE places USING rtree(id, x0, x1); CREATE TRIGGER t AFTER INSERT ON notes_fts_data "
         "BEGIN SELECT 1; END;",
         ""},
        {"members in another form with a member without a code", kMembersWithoutCode, ""},
        {"a kept table in another form with a row without its key", kSettingsWithoutKey, kRefusedRow},
    };
    struct Route {
        const char* what;
        const char* path;
        bool uploads;
    };
    const Route routes[] = {{"reset", "/api/backup/reset-clean", false}, {"import", "/api/backup/import-v31", true}};
    for (const Route& route : routes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(route.what) + ": " + c.what);
            // Each pass starts from the backup, so the previous case's objects are gone before
            // this one's are added.
            ok("POST", "/api/backup/restore", nullptr, nullptr, upload(saved));
            sql(db(), c.live);
            const std::string before = fingerprint(db());
            const std::vector<std::string> schema_before = schema_lines(db());
            auto r = call("POST", route.path, nullptr, nullptr, route.uploads ? upload(v31_bytes) : json(nullptr));
            if (!c.refused.empty()) {
                EXPECT_FALSE(r.ok()) << "went on";
                if (!r.ok()) EXPECT_EQ(r.text(), c.refused);
                EXPECT_EQ(fingerprint(db()), before);
                EXPECT_EQ(schema_lines(db()), schema_before);
                continue;
            }
            EXPECT_TRUE(r.ok()) << r.text();
            if (!r.ok()) continue;
            EXPECT_EQ(schema_lines(db()), fresh);
            // A reset leaves no members; an import brings in the source's two.
            EXPECT_EQ(count(db(), "members"), route.uploads ? 2 : 0);
            // The books take a member and an offering as ever.
            ok("POST", "/api/members/", nullptr, {{"name", "새교인"}});
            const int64_t account =
                db().one_i64("SELECT id FROM account_structure WHERE account_type = 'income' ORDER BY id LIMIT 1")
                    .value();
            ok("POST", "/api/donations/", nullptr,
               {{"donation_date", "2025-02-02"}, {"account_id", account}, {"amount", 1000}});
        }
    }
}

// The UI reads the chosen file with read_file_as_base64 and uploads it. A
// data folder copied while the program ran keeps committed work in the -wal
// beside the file; the restore brings back all of it.
TEST_F(RestoreTest, RestoreFromACopiedDataFolderKeepsTheCopiedLog) {
    // A recursive count from 1 to 299 adds 299 offerings of k times 100; with the one seeded
    // offering that makes 300.
    sql(db(),
        "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 299) "
        "INSERT INTO donations (donation_date, account_id, amount) SELECT '2024-04-07', 1, k * 100 FROM n;");
    ASSERT_EQ(count(db(), "donations"), 300);
    fs::path copy = make_temp_dir("copied-folder");
    const fs::path live = root_ / "enhanced_parish_ledger.db";
    // The new rows are still in the -wal, not yet written back into the main file, which this test
    // needs.
    ASSERT_TRUE(fs::exists(live.string() + "-wal"));
    // The main file and its -wal are copied without any -shm, as a copied folder would hold them.
    fs::copy_file(live, copy / live.filename());
    fs::copy_file(live.string() + "-wal", copy / (live.filename().string() + "-wal"));
    const std::string wal_before = slurp(copy / (live.filename().string() + "-wal"));
    const std::string chosen = (copy / live.filename()).string();
    // A reset first, so the 300 offerings afterwards can only have come from the restore.
    ok("POST", "/api/backup/reset-clean");
    ASSERT_EQ(count(db(), "donations"), 0);

    choose(chosen);
    // Only the main file's path is asked for, yet all 300 rows come back, so the returned content
    // carries the committed work of the -wal beside it.
    auto read = command("read_file_as_base64", json{{"path", chosen}});
    ASSERT_TRUE(read.ok()) << read.text();
    json picked = json::parse(read.value());
    EXPECT_EQ(picked[0], "enhanced_parish_ledger.db");
    json files = json::array({json{{"filename", picked[0]}, {"content_base64", picked[1]}}});
    ok("POST", "/api/backup/restore", nullptr, nullptr, files);
    EXPECT_EQ(count(db(), "donations"), 300);
    EXPECT_EQ(count(db(), "members"), 2);
    // The chosen files are left as they were.
    EXPECT_EQ(slurp(copy / (live.filename().string() + "-wal")), wal_before);
    // Reading the choice left no shared-memory file beside it.
    EXPECT_FALSE(fs::exists(chosen + "-shm"));
    fs::remove_all(copy);
}

TEST_F(RestoreTest, HugeOrSparseFilesAreRefusedWithAText) {
    fs::path dir = make_temp_dir("sparse");
    struct Case {
        const char* name;
        off_t size;
        bool log_beside;  // refused before anything is copied, file and log together
        std::string error;
    };
    // 8 GiB reports as 8192 MiB, and 512 MiB plus one byte as 513, so sizes round up to whole MiB.
    // With the 32-byte log beside it, 8 GiB reports as 8193 MiB, so the log's size is added before
    // rounding.
    const Case cases[] = {
        {"sparse.db", off_t(8) << 30, false, "The file is too large to read: 8192 MiB (the limit is 512 MiB)"},
        {"just-over.db", (off_t(512) << 20) + 1, false,
         "The file is too large to read: 513 MiB (the limit is 512 MiB)"},
        {"with-log.db", off_t(8) << 30, true, "The file is too large to read: 8193 MiB (the limit is 512 MiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path p = dir / c.name;
        spit(p, "");
        // truncate gives the empty file that size without writing data, so the refusal must come
        // from the size alone.
        ASSERT_EQ(::truncate(p.c_str(), c.size), 0);
        // The -wal beside the file must be counted in the size refused.
        if (c.log_beside) spit(p.string() + "-wal", std::string(32, 'w'));
        choose(p);
        auto r = command("read_file_as_base64", json{{"path", p.string()}});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.text(), c.error);
    }
    fs::remove_all(dir);
}

// Scratch files of killed backups, downloads and saves carry the process id;
// a start removes those whose process is gone and leaves every other file.
TEST_F(RestoreTest, StartRemovesScratchFilesOfProcessesThatAreGone) {
    // The child exits at once and is reaped, so its process id belongs to a process that is gone.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    // The parent of the test process is running, so its id stands for a process that is alive.
    const std::string dead = std::to_string(gone), alive = std::to_string(getppid());
    fs::create_directories(root_ / "backups");
    fs::create_directories(root_ / "exports");
    fs::create_directories(root_ / "photos");
    fs::create_directories(root_ / "seals");
    // .snapshot-, .download- and .part- names followed by the gone process's id and a number, with
    // -journal and -wal side files, in the data root and its backups, exports, photos and seals
    // folders.
    const std::vector<fs::path> stale = {
        root_ / "backups" / (".snapshot-" + dead + "-0"),
        root_ / "backups" / (".snapshot-" + dead + "-0-journal"),
        root_ / (".download-" + dead + "-3"),
        root_ / (".download-" + dead + "-3-wal"),
        root_ / "exports" / (".part-" + dead + "-1"),
        root_ / "photos" / (".part-" + dead + "-2"),
        root_ / "seals" / (".part-" + dead + "-4"),
    };
    // The same kinds of name with a living id, ordinary files, and names that only resemble the
    // scratch patterns.
    const std::vector<fs::path> kept = {
        root_ / "backups" / (".snapshot-" + alive + "-0"),
        root_ / "backups" / "backup_20240101_000000.db",
        root_ / ".snapshot-notes",
        root_ / "photos.snapshot-1-1",
        root_ / "photos" / (".part-" + alive + "-2"),
        root_ / "photos" / "member_1.jpg",
    };
    for (const fs::path& p : stale) spit(p, "x");
    for (const fs::path& p : kept) spit(p, "x");
    reopen();
    for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

// The engine copies the upload's pages into the live log-mode file, which
// needs equal page sizes: an upload of another page size is rebuilt first.
// Journal modes and auto-vacuum of the upload restore as well.
TEST_F(RestoreTest, UploadsOfOtherPageSizesAndModesRestore) {
    const struct {
        const char* what;
        const char* shape;  // run on a copy of a backup
    } cases[] = {
        {"512-byte pages", "PRAGMA journal_mode=DELETE; PRAGMA page_size=512; VACUUM;"},
        {"1024-byte pages", "PRAGMA journal_mode=DELETE; PRAGMA page_size=1024; VACUUM;"},
        {"65536-byte pages in write-ahead mode",
         "PRAGMA journal_mode=DELETE; PRAGMA page_size=65536; VACUUM; PRAGMA journal_mode=WAL;"},
        {"a truncated rollback journal", "PRAGMA journal_mode=TRUNCATE;"},
        {"full auto-vacuum", "PRAGMA journal_mode=DELETE; PRAGMA auto_vacuum=FULL; VACUUM;"},
        {"incremental auto-vacuum with 2048-byte pages",
         "PRAGMA journal_mode=DELETE; PRAGMA auto_vacuum=INCREMENTAL; PRAGMA page_size=2048; VACUUM;"},
    };
    const std::string before = fingerprint(db());
    const std::string saved = backup_bytes();
    fs::path dir = make_temp_dir("page-size");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path file = dir / "shaped.db";
        for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + side);
        spit(file, saved);
        {
            auto other = Db::open(file.string());
            ASSERT_TRUE(other.ok());
            sql(*other.value(), c.shape);
            // The file alone, as a copy would upload it.
            ASSERT_TRUE(other.value()->exec("PRAGMA wal_checkpoint(TRUNCATE)").ok());
        }
        // Deleting the members gives the restore something to bring back.
        sql(db(), "DELETE FROM members;");
        ok("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(file)));
        EXPECT_EQ(fingerprint(db()), before);
        // The live file keeps 4096-byte pages whatever the upload's page size.
        EXPECT_EQ(db().one_i64("PRAGMA page_size").value(), 4096);
        // The rebuilt file passes the engine's quick integrity check.
        EXPECT_TRUE(db().quick_check().sound());
        reopen();
        EXPECT_EQ(fingerprint(db()), before);
    }
    fs::remove_all(dir);
}

TEST_F(RestoreTest, OlderFileGainsTheCurrentSchema) {
    fs::path old = root_ / "v31.db";
    // Without photo and resident-number columns, cash book and budget plan.
    make_v31(old, V31Shape{.photo_path = false, .resident_number = false, .cash_book = false, .budget_plan = false});
    json r = ok("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(old)));
    EXPECT_EQ(r["success"], true);
    EXPECT_EQ(count(db(), "members"), 2);
    // Its offerings and expenses get the cash-book rows the program posts.
    EXPECT_EQ(count(db(), "cash_book"), 5);
    const json checks = ok("GET", "/api/maintenance/consistency")["checks"];
    for (const char* check : {"donations_without_cash_book", "expenses_without_cash_book", "cash_donation_refs_missing",
                              "cash_expense_refs_missing", "cash_balance_mismatch"})
        EXPECT_EQ(checks[check], 0) << check;
    EXPECT_EQ(count(db(), "donation_receipts"), 0);
    // Both member columns the older file lacked are present after the restore.
    auto cols = db().one_i64(
        "SELECT COUNT(*) FROM pragma_table_info('members') WHERE name IN ('photo_path', 'resident_number')");
    ASSERT_TRUE(cols.ok());
    EXPECT_EQ(cols.value(), 2);
}

TEST_F(RestoreTest, StaleSideFilesOfTheUploadNameAreDropped) {
    std::string saved = backup_bytes();
    // A journal left beside the upload's name must not be played into it.
    spit(root_ / "uploaded_restore.db-journal", std::string(4096, '\x7f'));
    spit(root_ / "uploaded_restore.db-wal", std::string(4096, '\x01'));
    ok("POST", "/api/backup/restore", nullptr, nullptr, upload(saved));
    EXPECT_EQ(count(db(), "members"), 2);
    EXPECT_FALSE(fs::exists(root_ / "uploaded_restore.db-journal"));
    EXPECT_FALSE(fs::exists(root_ / "uploaded_restore.db-wal"));
}

TEST_F(RestoreTest, SafetyCopyThatCannotBeMadeStopsTheRestore) {
    std::string saved = backup_bytes();
    sql(db(), "INSERT INTO members (member_code, name) VALUES ('M0003', '지킬교인');");
    const std::string before = fingerprint(db());
    fs::remove_all(root_ / "backups");
    // A plain file where the backups folder belongs, so the folder for the safety copy cannot be
    // made.
    spit(root_ / "backups", "");
    // Both the restore and the reset stop with that error before the books change.
    EXPECT_EQ(err("POST", "/api/backup/restore", nullptr, nullptr, upload(saved)), "File exists (os error 17)");
    EXPECT_EQ(err("POST", "/api/backup/reset-clean"), "File exists (os error 17)");
    EXPECT_EQ(fingerprint(db()), before);
    EXPECT_FALSE(fs::exists(root_ / "uploaded_restore.db"));
}

TEST_F(RestoreTest, BackupsFolderOnAnotherFileSystemGetsACopy) {
    // The previous file cannot be moved across file systems; a snapshot is
    // copied there instead, and nothing stays beside the live file.
    struct stat a, b;
    fs::path elsewhere = "/dev/shm/selvane-restore-" + std::to_string(getpid());
    // Skips when /dev/shm is missing or on the same device as the data root.
    if (stat("/dev/shm", &a) != 0 || stat(root_.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    fs::create_directories(elsewhere);
    fs::remove_all(root_ / "backups");
    // A link in place of the backups folder puts the safety copies on another file system.
    fs::create_directory_symlink(elsewhere, root_ / "backups");
    std::string saved = backup_bytes();
    sql(db(), "INSERT INTO members (member_code, name) VALUES ('M0003', '옮길수없음');");
    json r = ok("POST", "/api/backup/restore", nullptr, nullptr, upload(saved));
    EXPECT_EQ(count(db(), "members"), 2);
    auto copy = Db::open(r["backup_file"].get<std::string>());
    ASSERT_TRUE(copy.ok());
    // The safety copy holds the third member added just before the restore.
    EXPECT_EQ(count(*copy.value(), "members"), 3);
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    fs::remove_all(elsewhere);
}

TEST_F(RestoreTest, ResetKeepsAccountsAndProfileAndRestartsIds) {
    // Adding and deleting account 9 leaves the accounts' counter at 9 with no row of that id.
    sql(db(),
        "INSERT INTO account_structure (id, account_code, account_name, account_type, gwan_code, level) "
        "VALUES (9, '900000', '폐지', 'expense', '90', 1); DELETE FROM account_structure WHERE id = 9;");
    // A second round resets books that are already empty.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        json r = ok("POST", "/api/backup/reset-clean");
        EXPECT_EQ(r["message"], "DB를 기본 상태로 초기화했습니다.");
        EXPECT_EQ(r["success"], true);
        EXPECT_EQ(r["after_counts"],
                  (json{{"cash_book", 0}, {"donations", 0}, {"expenses", 0}, {"journal_entries", 0}, {"members", 0}}));
        EXPECT_EQ(r["data_period"], ok("GET", "/api/settings/data-period"));
        EXPECT_TRUE(fs::exists(r["backup_file"].get<std::string>()));
        for (const char* t : {"journal_details", "member_annual_donations", "donation_receipts", "budget_plan"})
            EXPECT_EQ(count(db(), t), 0) << t;
        // The two accounts remain, and the profile and system settings are kept.
        EXPECT_EQ(count(db(), "account_structure"), 2);
        EXPECT_EQ(count(db(), "system_settings"), 1);
        auto name = db().one_text("SELECT setting_value FROM church_settings WHERE setting_key = 'church_name'");
        ASSERT_TRUE(name.ok());
        EXPECT_EQ(name.value(), "은혜교회");
        sql(db(),
            "INSERT INTO members (member_code, name) VALUES ('M0001', '새교인');"
            "INSERT INTO donations (donation_date, account_id, amount) VALUES ('2025-01-05', 1, 1000);"
            "INSERT INTO expenses (expense_date, account_id, amount, description) VALUES ('2025-01-06', 2, 500, 'x');");
        // Members, offerings and expenses all start again at id 1.
        EXPECT_EQ(db().one_i64("SELECT MAX(id) FROM members").value(), 1);
        EXPECT_EQ(db().one_i64("SELECT MAX(id) FROM donations").value(), 1);
        EXPECT_EQ(db().one_i64("SELECT MAX(id) FROM expenses").value(), 1);
    }
    // The chart of accounts keeps its counter: a new account comes after the
    // highest id ever used.
    sql(db(),
        "INSERT INTO account_structure (account_code, account_name, account_type, gwan_code, level) "
        "VALUES ('600000', '새계정', 'expense', '60', 1);");
    // The accounts' counter stood at 9, so the new account gets 10.
    EXPECT_EQ(db().last_insert_rowid(), 10);
}

TEST_F(RestoreTest, SafetyCopiesWithinOneSecondAreAllKept) {
    json a = ok("POST", "/api/backup/reset-clean");
    json b = ok("POST", "/api/backup/reset-clean");
    json c = ok("POST", "/api/backup/reset-clean");
    // Three resets in quick succession give three different names, so none overwrites another.
    std::set<std::string> files{a["backup_file"], b["backup_file"], c["backup_file"]};
    EXPECT_EQ(files.size(), 3u);
    for (const std::string& f : files) EXPECT_TRUE(fs::exists(f)) << f;
    // The first still holds the books as they were before any reset.
    auto first = Db::open(a["backup_file"].get<std::string>());
    ASSERT_TRUE(first.ok());
    // The first copy has the seeded two members, from before any reset.
    EXPECT_EQ(count(*first.value(), "members"), 2);
}

}  // namespace
}  // namespace selvane::testing
