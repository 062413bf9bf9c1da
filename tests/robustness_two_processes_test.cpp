// Two copies of the program on one data root, each a bridge process of its
// own: what one reads while the other enters back-dated records holds
// settled balances, two restores or imports sent at once each check and use
// exactly the file they were given, and a restore of a sound backup replaces
// books with a damaged page, which the other copy then reads.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "exchange/restore.h"
#include "exchange/upload.h"
#include "store/file_hold.h"
#include "fuzz/replay.h"

#include "support/bridge_support.h"
#include "support/exchange_support.h"
#include "store/queries.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

fs::path db_file(const fs::path& root) { return root / "enhanced_parish_ledger.db"; }

// One api_request line with parameters.
std::string params_line(const std::string& method, const std::string& path, const json& params) {
    json r = {{"method", method}, {"path", path}, {"params", params}};
    return json{{"cmd", "api_request"}, {"args", {{"request", r}}}}.dump() + "\n";
}

// A data root whose books hold an income account (id 1) and an expense account (id 2).
void make_root(const fs::path& root) {
    {
        BridgeProcess first(root);
        ASSERT_EQ(first.send(request_line("GET", "/api/donations/count"))["ok"], true);
    }
    auto db = Db::open(db_file(root).string());
    ASSERT_TRUE(db.ok()) << db.text();
    sql(*db.value(),
        "INSERT INTO account_structure (id, account_code, account_name, account_type, gwan_code, level) "
        "VALUES (1, '110101', '주일헌금', 'income', '11', 3), (2, '510101', '식비', 'expense', '51', 3);");
}

const json kWholeBook = {{"start_date", "1900-01-01"}, {"end_date", "2999-12-31"}};

// "" when the balances of cash-book rows run from 0 in their order.
std::string fault_in_rows(const json& rows) {
    double run = 0;
    for (const json& row : rows) {
        run += row["income_amount"].get<double>() - row["expense_amount"].get<double>();
        if (std::abs(row["balance"].get<double>() - run) > 1e-6)
            return "row " + row.dump() + " after a running sum of " + std::to_string(run);
    }
    return "";
}

// What is wrong with one reply of the reader, or "" when it is right: the
// list's balances run; over the whole book the summary's current balance is
// its income less its expense; the consistency report finds nothing; a
// manual backup holds no mark and balances that run.
std::string fault_in(const std::string& path, const json& reply) {
    if (reply["ok"] != true) return path + ": " + reply.dump();
    const json& data = reply["value"]["data"];
    if (path == "/api/cashbook") return fault_in_rows(data);
    if (path == "/api/maintenance/consistency") return data["ok"] == true ? "" : "report " + data.dump();
    if (path == "/api/backup/save") {
        auto copy = Db::open(data["saved_path"].get<std::string>());
        if (!copy.ok()) return copy.text();
        if (count(*copy.value(), "system_settings WHERE setting_key = 'cash_balance_stale_from'") != 0)
            return "a backup with the mark";
        auto rows = qs(*copy.value(),
                       "SELECT income_amount, expense_amount, balance FROM cash_book "
                       "ORDER BY substr(transaction_date,1,10), id");
        return rows.ok() ? fault_in_rows(rows.value()) : rows.text();
    }
    double net = data["total_income"].get<double>() - data["total_expense"].get<double>();
    if (std::abs(data["current_balance"].get<double>() - net) > 1e-6) return "summary " + data.dump();
    return "";
}

TEST(TwoProcesses, ReadsWhileAnotherCopyEntersBackDatedRecordsShowSettledBalances) {
    fs::path dir = make_temp_dir("two-readers");
    fs::path root = dir / "root";
    make_root(root);
    BridgeProcess writer(root), reader(root);
    ASSERT_EQ(
        writer.send(request_line(
            "POST", "/api/donations",
            {{"donation_date", "2024-12-31"}, {"account_id", 1}, {"amount", 1000000}, {"donor_name", "홍길동"}}))["ok"],
        true);
    // Every write lies before the last day, so each one marks the balances stale.
    std::atomic<bool> stop{false};
    std::string write_failure;
    std::thread writes([&] {
        for (int k = 0; k < 5000 && !stop; ++k) {
            std::string day = "2024-" + std::string(k % 11 < 9 ? "0" : "") + std::to_string(1 + k % 11) + "-" +
                              std::to_string(10 + k % 19);
            json r = writer.send(
                k % 3 == 2
                    ? request_line(
                          "POST", "/api/expenses",
                          {{"expense_date", day}, {"account_id", 2}, {"amount", 7 + k}, {"description", "간식"}})
                    : request_line(
                          "POST", "/api/donations",
                          {{"donation_date", day}, {"account_id", 1}, {"amount", 100 + k}, {"donor_name", "김"}}));
            if (r["ok"] != true) {
                write_failure = r.dump();
                break;
            }
        }
        stop = true;
    });
    std::string fault;
    int reads = 0;
    while (!stop && fault.empty()) {
        for (auto [method, path] : {std::pair{"GET", "/api/cashbook"},
                                    {"GET", "/api/cashbook/summary"},
                                    {"GET", "/api/maintenance/consistency"},
                                    {"POST", "/api/backup/save"}}) {
            fault = fault_in(path, reader.send(params_line(method, path, kWholeBook)));
            ++reads;
            if (!fault.empty()) break;
        }
    }
    stop = true;
    writes.join();
    EXPECT_EQ(write_failure, "");
    EXPECT_EQ(fault, "") << "after " << reads << " reads";
    EXPECT_GT(reads, 2);
    EXPECT_EQ(
        fault_in("/api/maintenance/consistency", reader.send(request_line("GET", "/api/maintenance/consistency"))), "");
    writer.finish();
    reader.finish();
    fs::remove_all(dir);
}

// The members' names and the number of offerings: enough to tell which
// file the books came from.
std::string books_of(const fs::path& file) {
    auto db = Db::open(file.string());
    if (!db.ok()) return db.text();
    auto names = db.value()->one_text(
        "SELECT COALESCE(group_concat(name, ','), '') FROM (SELECT name FROM members ORDER BY id)");
    return (names.ok() ? names.value() : names.text()) + " / " + std::to_string(count(*db.value(), "donations"));
}

// Books of this program with `members` members named after tag, then `more`.
fs::path books_file(const fs::path& dir, const std::string& tag, int members, const std::string& more = "") {
    make_root(dir / tag);
    auto db = Db::open(db_file(dir / tag).string());
    EXPECT_TRUE(db.ok()) << db.text();
    if (db.ok())
        sql(*db.value(), "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " +
                             std::to_string(members) + ") INSERT INTO members (member_code, name) SELECT '" + tag +
                             "' || k, '" + tag + "' || k FROM n;" + more);
    return db_file(dir / tag);
}

// A version 3.1 file, then `more`.
fs::path v31_file(const fs::path& path, const std::string& more = "") {
    make_v31(path);
    auto db = Db::open(path.string());
    EXPECT_TRUE(db.ok()) << db.text();
    if (db.ok() && !more.empty()) sql(*db.value(), more);
    return path;
}

TEST(TwoProcesses, TwoRestoresOrImportsAtOnceEachUseTheirOwnFile) {
    fs::path dir = make_temp_dir("two-restores");
    fs::path root = dir / "root";
    make_root(root);
    struct Case {
        const char* route;
        fs::path sound, foreign;  // the second one is refused on its own
        const char* message;
        const char* refused;
    } cases[] = {
        {"/api/backup/restore", books_file(dir, "sound", 3000),
         books_file(dir, "foreign", 3000,
                    "CREATE TABLE m_new (id INTEGER PRIMARY KEY, member_code TEXT, name TEXT); INSERT INTO m_new "
                    "SELECT id, member_code, name FROM members; DROP TABLE members; ALTER TABLE m_new RENAME TO "
                    "members; INSERT INTO members (member_code, name) VALUES ('foreign1', 'twin');"),
         "Database restored",
         "The uploaded database cannot be restored: a row of members does not fit this program's books (UNIQUE "
         "constraint failed: members.member_code)"},
        {"/api/backup/import-v31", v31_file(dir / "v31.db"),
         v31_file(dir / "v31_foreign.db",
                  "INSERT INTO members (id, member_code, name) VALUES (77, 'M77', '남의것');"
                  "ALTER TABLE journal_details DROP COLUMN line_order;"),
         "V3.1 DB를 V4.2 형식으로 성공적으로 가져왔습니다.", "no such column: line_order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        const std::string sound_line = request_line("POST", c.route, nullptr, upload(slurp(c.sound)));
        const std::string foreign_line = request_line("POST", c.route, nullptr, upload(slurp(c.foreign)));
        const std::string expected = books_of(c.sound);
        ASSERT_NE(expected, books_of(c.foreign));
        BridgeProcess one(root), two(root);
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            // Both are sent before either is answered; each round the other goes first.
            BridgeProcess& sound_copy = round % 2 ? one : two;
            BridgeProcess& foreign_copy = round % 2 ? two : one;
            if (round % 2) {
                sound_copy.post(sound_line);
                foreign_copy.post(foreign_line);
            } else {
                foreign_copy.post(foreign_line);
                sound_copy.post(sound_line);
            }
            json sound_reply = sound_copy.receive(), foreign_reply = foreign_copy.receive();
            ASSERT_EQ(sound_reply["ok"], true) << sound_reply.dump().substr(0, 300);
            EXPECT_EQ(sound_reply["value"]["data"]["message"], c.message);
            EXPECT_EQ(foreign_reply, (json{{"ok", false}, {"error", c.refused}}));
            EXPECT_EQ(books_of(db_file(root)), expected);
            EXPECT_FALSE(fs::exists(root / "uploaded_restore.db"));
            EXPECT_FALSE(fs::exists(root / "uploaded_v31_src.db"));
            if (HasFailure()) break;
        }
    }
    fs::remove_all(dir);
}

// Books with one damaged page, as a disk fault leaves them, while this copy of
// the program (in this process) and another one run on them: a restore of a
// sound backup replaces them whatever the file holds, and the other copy then
// reads the restored books; a reset and a version 3.1 import answer a text
// that names the restore as the way back.
class DamagedBooks : public AppFixture {
protected:
    fs::path live() const { return db_file(root_); }

    // Books of a few pages in each table, entered through the program.
    void enter_books(int offerings) {
        ASSERT_TRUE(robust::seed_books(*app_).ok());
        for (int n = 1; n <= offerings; ++n) {
            json gift = {
                {"donation_date", "2024-03-" + std::string(n % 28 < 9 ? "0" : "") + std::to_string(n % 28 + 1)},
                {"account_id", robust::kIncomeLeaf},
                {"amount", 1000 + n},
                {"donor_name", "헌금자 " + std::to_string(n)},
                {"memo", std::string(40, 'm')}};
            ASSERT_TRUE(call("POST", "/api/donations", nullptr, gift).ok());
        }
    }

    // Overwrites 7 bytes of the header of a leaf page of `table` in the file,
    // as a disk fault would, while the program has it open; a write of the
    // stale-balance mark through another connection then makes every copy
    // read the file afresh.
    void damage(const std::string& table) {
        auto other = Db::open(live().string());
        ASSERT_TRUE(other.ok()) << other.text();
        Db& d = *other.value();
        auto busy = d.one_i64("PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_TRUE(busy.ok()) << busy.text();
        ASSERT_EQ(busy.value(), 0);  // every page in the file
        auto page = d.one_i64("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno LIMIT 1",
                              {table});
        ASSERT_TRUE(page.ok()) << page.text();
        const int64_t size = d.one_i64("PRAGMA page_size").value();
        // In a process of its own: closing a descriptor of the file here would
        // drop this process's locks on it.
        pid_t writer = fork();
        if (writer == 0) {
            const char junk[7] = {'\xff', '\xff', '\xff', '\xff', '\xff', '\xff', '\xff'};
            int fd = ::open(live().c_str(), O_WRONLY);
            _exit(fd >= 0 && ::pwrite(fd, junk, sizeof junk, (page.value() - 1) * size) == ssize_t(sizeof junk) ? 0
                                                                                                                : 1);
        }
        int status = -1;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_EQ(status, 0);
        sql(d,
            "INSERT OR REPLACE INTO system_settings (setting_key, setting_value) "
            "VALUES ('cash_balance_stale_from', '2024-03-01')");
        auto fresh = Db::open(live().string());
        ASSERT_TRUE(fresh.ok());
        ASSERT_FALSE(fresh.value()->quick_check().sound());
    }
};

TEST_F(DamagedBooks, ASoundBackupReplacesThemAndAnotherCopyReadsTheRestoredBooks) {
    enter_books(300);
    const fs::path saved = ok("POST", "/api/backup/save")["saved_path"].get<std::string>();
    const json period = ok("GET", "/api/settings/data-period");
    std::string backed_up;
    {
        auto copy = Db::open(saved.string());
        ASSERT_TRUE(copy.ok());
        backed_up = robust::dump_tables(*copy.value());
    }
    for (const char* table : {"cash_book", "donations", "journal_details"}) {
        SCOPED_TRACE(table);
        // Later work that the restore takes back, then the fault.
        for (int n = 0; n < 40; ++n)
            ASSERT_TRUE(call("POST", "/api/donations", nullptr,
                             {{"donation_date", "2024-02-01"}, {"account_id", robust::kIncomeLeaf}, {"amount", 5}})
                            .ok());
        BridgeProcess other(root_);
        ASSERT_EQ(other.send(request_line("GET", "/api/settings/data-period"))["ok"], true);
        damage(table);

        EXPECT_EQ(err("POST", "/api/backup/reset-clean"), kDamagedBooks);
        fs::path v31 = root_ / "v31.db";
        make_v31(v31);
        EXPECT_EQ(err("POST", "/api/backup/import-v31", nullptr, nullptr, upload(slurp(v31))), kDamagedBooks);
        fs::remove(v31);

        auto restored = call("POST", "/api/backup/restore", nullptr, nullptr, upload(slurp(saved)));
        ASSERT_TRUE(restored.ok()) << restored.text();
        EXPECT_EQ(restored.value()["success"], true);
        EXPECT_EQ(restored.value()["data_period"], period);
        {
            // The safety copy holds the replaced books as they were, damage and all.
            auto safety = Db::open(restored.value()["backup_file"].get<std::string>());
            ASSERT_TRUE(safety.ok());
            EXPECT_FALSE(safety.value()->quick_check().sound());
        }
        EXPECT_TRUE(db().quick_check().sound());
        EXPECT_EQ(robust::dump_tables(db()), backed_up);
        EXPECT_EQ(ok("GET", "/api/maintenance/consistency")["ok"], true);
        const json book = ok("GET", "/api/cashbook", kWholeBook);
        EXPECT_EQ(fault_in_rows(book), "");

        // The other copy, open on the damaged file throughout, reads the restored books.
        auto data = [&](const std::string& line) {
            json reply = other.send(line);
            EXPECT_EQ(reply["ok"], true) << reply.dump();
            return reply["value"]["data"];
        };
        EXPECT_EQ(data(request_line("GET", "/api/settings/data-period")), period);
        EXPECT_EQ(data(request_line("GET", "/api/maintenance/consistency"))["ok"], true);
        EXPECT_EQ(data(params_line("GET", "/api/cashbook", kWholeBook)), book);
        if (HasFailure()) break;
    }
}

// Two windows, each a copy of the program, open on books with a damaged first
// page: neither has a connection. When window A restores a backup and takes
// an offering, window B serves A's books at its next request; B's own restore
// then replaces sound books the ordinary way, A's offering kept in its safety
// copy, which its answer names. While another copy holds the books, B answers
// the program's own busy text.
TEST_F(DamagedBooks, ACopyWithoutItsBooksServesAnotherCopysRescue) {
    enter_books(30);
    const fs::path saved = ok("POST", "/api/backup/save")["saved_path"].get<std::string>();
    const json backup_upload = upload(slurp(saved));
    int64_t backed_up = 0;
    {
        auto copy = Db::open(saved.string());
        backed_up = count(*copy.value(), "donations");
    }
    app_.reset();
    const std::string sound = slurp(live());
    struct Case {
        const char* name;
        int64_t at;
        std::string bytes;
    };
    const Case cases[] = {
        {"damaged header", 0, "not a database!!"},
        {"damaged schema page", 100, std::string(8, '\xff')},
    };
    const std::string count_line = params_line("GET", "/api/donations/count", kWholeBook);
    auto counted = [&](BridgeProcess& copy) -> json {
        json reply = copy.send(count_line);
        return reply["ok"] == true ? reply["value"]["data"]["count"] : reply["error"];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remove_db_files(live());
        spit(live(), sound);
        {
            std::fstream f(live(), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(c.at);
            f.write(c.bytes.data(), std::streamsize(c.bytes.size()));
        }
        BridgeProcess a(root_), b(root_);
        EXPECT_EQ(counted(a), kDamagedBooks);
        EXPECT_EQ(counted(b), kDamagedBooks);
        {
            // Another copy holds the books, as a restore over unopened books does.
            auto hold = FileHold::take(live().string());
            ASSERT_TRUE(hold.has_value());
            // The holder changes the file (its time, here, which opens no
            // descriptor of it: closing one would drop this process's locks).
            fs::last_write_time(live(), fs::file_time_type::clock::now());
            EXPECT_EQ(counted(b), kUploadsBusyText);
            json refused = b.send(request_line("POST", "/api/backup/restore", nullptr, backup_upload));
            EXPECT_EQ(refused, (json{{"ok", false}, {"error", kUploadsBusyText}}));
        }
        EXPECT_EQ(counted(b), kDamagedBooks);

        json rescued = a.send(request_line("POST", "/api/backup/restore", nullptr, backup_upload));
        ASSERT_EQ(rescued["ok"], true) << rescued.dump();
        json gift = a.send(request_line("POST", "/api/donations",
                                        {{"donation_date", "2024-03-30"},
                                         {"account_id", robust::kIncomeLeaf},
                                         {"amount", 5000},
                                         {"memo", "A after the rescue"}}));
        ASSERT_EQ(gift["ok"], true) << gift.dump();
        const int64_t gift_id = gift["value"]["data"]["id"].get<int64_t>();

        // B serves A's books, A's offering included.
        EXPECT_EQ(counted(b), backed_up + 1);
        // B's restore replaces them the ordinary way while A keeps them open.
        json replaced = b.send(request_line("POST", "/api/backup/restore", nullptr, backup_upload));
        ASSERT_EQ(replaced["ok"], true) << replaced.dump();
        const fs::path safety = replaced["value"]["data"]["backup_file"].get<std::string>();
        {
            auto copy = Db::open(safety.string());
            ASSERT_TRUE(copy.ok());
            EXPECT_TRUE(copy.value()->quick_check().sound());
            EXPECT_EQ(copy.value()
                          ->one_i64("SELECT COUNT(*) FROM donations WHERE id = ? AND amount = 5000", {gift_id})
                          .value(),
                      1);
        }
        EXPECT_EQ(counted(a), backed_up);
        EXPECT_EQ(counted(b), backed_up);
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace selvane::testing
