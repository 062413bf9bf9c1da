/*
 * Tests importing an older-format database into the live books through POST
 * /api/backup/import-v31. The fixture seeds the live books. source builds a v31 file to a V31Shape
 * with make_v31, reads its bytes and deletes the scratch folder before wrapping the bytes as an
 * upload, so each import has only the upload to work from. The tests check which tables are copied
 * and how values are mapped, how missing optional parts end up, that every refused source leaves
 * the live books with the same fingerprint, and that a data root with apostrophes in its path
 * imports.
 */
#include "support/exchange_support.h"
#include "main/app.h"
#include "store/base64.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

class ImportTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        seed_books(db());
    }
    // The default V31Shape gives the full source, with every optional part present.
    json source(const V31Shape& shape = {}) {
        fs::path p = make_temp_dir("v31") / "v31.db";
        make_v31(p, shape);
        std::string bytes = slurp(p);
        // The scratch folder is gone before the request is made, so the import cannot lean on the
        // source's path.
        fs::remove_all(p.parent_path());
        return upload(bytes, "old.db");
    }
    // Returns one_text's text for q, or the error prefixed with ERR, so a failing query shows up
    // as an unequal value in EXPECT_EQ instead of stopping the test.
    std::string one(const std::string& q) {
        auto t = db().one_text(q);
        return t.ok() ? t.value() : "ERR " + t.text();
    }
};

TEST_F(ImportTest, FullSourceIsCopiedWithItsValuesMapped) {
    json r = ok("POST", "/api/backup/import-v31", nullptr, nullptr, source());
    EXPECT_EQ(r["message"], "V3.1 DB를 V4.2 형식으로 성공적으로 가져왔습니다.");
    EXPECT_EQ(r["success"], true);
    // after_counts lists exactly these six tables; the other copied tables are checked by count
    // below.
    EXPECT_EQ(r["after_counts"], (json{{"account_structure", 3},
                                       {"cash_book", 1},
                                       {"donations", 3},
                                       {"expenses", 2},
                                       {"journal_entries", 1},
                                       {"members", 2}}));
    EXPECT_TRUE(fs::exists(r["backup_file"].get<std::string>()));
    EXPECT_TRUE(r["data_period"].is_object());

    // The three offerings' payment_method:is_anonymous:is_tax_deductible, joined in id order, so
    // one string checks the mapping of all three.
    EXPECT_EQ(one("SELECT group_concat(payment_method || ':' || is_anonymous || ':' || is_tax_deductible, ' ') "
                  "FROM (SELECT * FROM donations ORDER BY id)"),
              "bank_transfer:0:1 cash:1:0 card:0:1");
    EXPECT_EQ(one("SELECT group_concat(payment_method || ':' || approval_status || ':' || COALESCE(approved_by, '-') "
                  "|| ':' || COALESCE(approved_date, '-'), ' ') FROM (SELECT * FROM expenses ORDER BY id)"),
              "bank_transfer:pending:-:- cash:approved:재정부장:2023-06-03");
    EXPECT_EQ(one("SELECT photo_path || ' ' || resident_number FROM members WHERE id = 5"),
              "photos/member_5.jpg 800101-1");
    // Account ids 11, 12 and 13 come through as the source had them, not renumbered.
    EXPECT_EQ(one("SELECT group_concat(id, ',') FROM (SELECT id FROM account_structure ORDER BY id)"), "11,12,13");
    EXPECT_EQ(count(db(), "budget_plan"), 1);
    EXPECT_EQ(count(db(), "journal_details"), 1);
    // Receipts and annual totals are not carried over; the settings are the source's alone.
    EXPECT_EQ(count(db(), "member_annual_donations"), 0);
    EXPECT_EQ(count(db(), "donation_receipts"), 0);
    EXPECT_EQ(one("SELECT group_concat(setting_key || '=' || setting_value, ',') FROM "
                  "(SELECT * FROM church_settings ORDER BY setting_key)"),
              "church_name=옛교회,pastor_name=박목사");
    EXPECT_EQ(count(db(), "system_settings"), 1);
    // One counter per repaired table with records, at its largest id.
    EXPECT_EQ(one("SELECT group_concat(name || '=' || seq, ',') FROM (SELECT * FROM sqlite_sequence WHERE name IN "
                  "('members','donations','expenses','journal_entries','journal_details','cash_book',"
                  "'account_structure','budget_plan') ORDER BY name)"),
              "account_structure=13,budget_plan=3,cash_book=7,donations=43,expenses=52,journal_details=31,"
              "journal_entries=21,members=9");
    // Exactly one counter row for members, not a new one added beside the seeded books' old one.
    EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM sqlite_sequence WHERE name = 'members'").value(), 1);
    sql(db(), "INSERT INTO members (member_code, name) VALUES ('M0010', '새교인');");
    // The members counter stands at the largest imported id, 9, so the next member gets 10.
    EXPECT_EQ(db().last_insert_rowid(), 10);
    // The scratch copy of the upload and its log are gone after a successful import.
    EXPECT_FALSE(fs::exists(root_ / "uploaded_v31_src.db"));
    EXPECT_FALSE(fs::exists(root_ / "uploaded_v31_src.db-wal"));

    // A second import right away gives the same counts.
    json again = ok("POST", "/api/backup/import-v31", nullptr, nullptr, source());
    EXPECT_EQ(again["after_counts"], r["after_counts"]);
}

TEST_F(ImportTest, MinimalSourceWithoutOptionalPartsImports) {
    // Designated initializers must follow the order in which V31Shape declares its fields; every
    // field left out keeps its default.
    V31Shape minimal{.photo_path = false,
                     .resident_number = false,
                     .approved_by = false,
                     .approved_date = false,
                     .cash_book = false,
                     .budget_plan = false};
    json r = ok("POST", "/api/backup/import-v31", nullptr, nullptr, source(minimal));
    EXPECT_EQ(r["after_counts"]["members"], 2);
    EXPECT_EQ(r["after_counts"]["cash_book"], 0);
    EXPECT_EQ(count(db(), "budget_plan"), 0);
    EXPECT_EQ(count(db(), "cash_book"), 0);
    // Columns the source lacks come in as NULL for both members.
    EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM members WHERE photo_path IS NULL AND resident_number IS NULL").value(),
              2);
    EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM expenses WHERE approved_by IS NULL").value(), 2);
    // Tables without records keep no counter.
    EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM sqlite_sequence WHERE name IN ('cash_book', 'budget_plan')").value(),
              0);
}

TEST_F(ImportTest, FaultySourcesLeaveTheLiveBooksUnchanged) {
    struct Case {
        const char* what;
        json files;
        std::string error;
    };
    // Every built upload overwrites f.db in one scratch folder and is read into memory at once, so
    // the folder can be removed before any request runs.
    fs::path dir = make_temp_dir("v31bad");
    // Builds a source of the given shape, runs extra SQL on it when given, and returns its bytes
    // as an upload.
    auto built = [&](const V31Shape& shape, const std::string& extra = "") {
        fs::path p = dir / "f.db";
        make_v31(p, shape);
        if (!extra.empty()) {
            // The connection is local to this block, so it is closed before the file is read.
            auto db = Db::open(p.string());
            sql(*db.value(), extra);
        }
        return upload(slurp(p));
    };
    // The invalid base64 case expects whatever base64_decode reports for the same input, so the
    // decoder's wording is not fixed here. An empty upload has a text of its own, apart from a
    // damaged file.
    const Case cases[] = {
        {"no file", json::array(), "No database file uploaded"},
        {"invalid base64", json::array({json{{"filename", "a.db"}, {"content_base64", "abc"}}}),
         base64_decode("abc").text()},
        {"garbage", upload(std::string(5000, 'g')),
         "The uploaded file is damaged or is not this program's books: file is not a database"},
        {"empty upload", upload(""), "The uploaded database is empty"},
        {"approved_by without approved_date", built(V31Shape{.approved_date = false}), "no such column: approved_date"},
        {"no church settings", built(V31Shape{.church_settings = false}), "no such table: src.church_settings"},
        // Fails halfway, after three tables have been refilled.
        {"row the live schema refuses",
         built({},
               "DROP TABLE journal_details; CREATE TABLE journal_details (id INTEGER PRIMARY KEY, journal_id "
               "INTEGER, account_id INTEGER, debit_amount REAL, credit_amount REAL, description TEXT, line_order "
               "INTEGER); INSERT INTO journal_details (id, account_id) VALUES (1, 11);"),
         "NOT NULL constraint failed: journal_details.journal_id"},
        // Damage that only the copy meets is the upload's, never the live books'.
        {"index naming a row its table lacks", upload(v31_with_an_index_naming_a_missing_row(dir / "f.db")),
         "The uploaded file is damaged or is not this program's books: database disk image is malformed"},
    };
    fs::remove_all(dir);
    // Taken once before the cases, so every refusal is compared with the same untouched books.
    const std::string before = fingerprint(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(err("POST", "/api/backup/import-v31", nullptr, nullptr, c.files), c.error);
        // The app must still hold a connection after a failure partway through.
        ASSERT_NE(app_->db, nullptr);
        EXPECT_EQ(fingerprint(db()), before);
        // A plain read must still work after the failure.
        auto listed = call("GET", "/api/donations");
        EXPECT_TRUE(listed.ok()) << (listed.ok() ? "" : listed.text());
        EXPECT_FALSE(fs::exists(root_ / "uploaded_v31_src.db"));
        // The source is never left attached.
        EXPECT_EQ(db().one_i64("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'src'").value(), 0);
    }
    // The program goes on: a good import still works afterwards.
    EXPECT_TRUE(call("POST", "/api/backup/import-v31", nullptr, nullptr, source()).ok());
}

// Both the temporary folder and the data root have an apostrophe in their names, which would end a
// single-quoted SQL literal if a path were placed into one unescaped.
TEST(ImportPathTest, DataRootWithAnApostropheImports) {
    fs::path root = make_temp_dir("it's") / "church's books";
    auto app = setup_app(root);
    ASSERT_TRUE(app.ok()) << app.text();
    fs::path src = root.parent_path() / "v31.db";
    make_v31(src);
    // A request built by hand with one UploadFile holding the name and the base64 content, instead
    // of the fixture's helpers.
    ApiRequest req{
        "POST", "/api/backup/import-v31", nullptr, nullptr, {UploadFile{"v31.db", base64_encode(slurp(src))}}};
    auto r = api_request(*app.value(), req);
    ASSERT_TRUE(r.ok()) << r.text();
    EXPECT_EQ(r.value().data["after_counts"]["members"], 2);
    // The app is released before its folder is removed, so its database is closed first.
    app.value().reset();
    fs::remove_all(root.parent_path());
}

}  // namespace
}  // namespace selvane::testing
