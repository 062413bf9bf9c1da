// The connection's scoped engine settings and its reads of the engine's own
// facts: foreign keys off, an attached database, the online backup, the
// quick check, the file size, a table's columns and any stored value's
// conversions.
#include <gtest/gtest.h>

#include "store/db.h"
#include "support/app_support.h"

using namespace selvane;

namespace {

// Uses EXPECT because a gtest ASSERT cannot appear in a function that returns a value.
std::unique_ptr<Db> memory_db() {
    auto db = Db::open(":memory:");
    EXPECT_TRUE(db.ok()) << db.text();
    return std::move(db).value();
}

int64_t foreign_keys(Db& db) { return db.one_i64("PRAGMA foreign_keys").value(); }

// Covers three ways the guard ends: an explicit restore, its destructor, and a restore refused
// inside a transaction.
TEST(StoreDb, ForeignKeysOffUntilRestoredAndARestoreThatFailsIsReported) {
    auto db = memory_db();
    ASSERT_TRUE(db->exec("PRAGMA foreign_keys=ON").ok());
    {
        auto off = ForeignKeysOff::begin(*db);
        ASSERT_TRUE(off.ok()) << off.text();
        EXPECT_EQ(foreign_keys(*db), 0);
        EXPECT_TRUE(off->restore().ok());
        EXPECT_EQ(foreign_keys(*db), 1);
    }
    {
        auto off = ForeignKeysOff::begin(*db);
        ASSERT_TRUE(off.ok());
    }
    EXPECT_EQ(foreign_keys(*db), 1) << "the guard's end turns them back on";
    {
        // Inside a transaction the engine keeps the setting without an error.
        auto off = ForeignKeysOff::begin(*db);
        ASSERT_TRUE(off.ok());
        ASSERT_TRUE(db->exec("BEGIN").ok());
        EXPECT_EQ(off->restore().text(), "foreign key checks could not be turned back on");
        ASSERT_TRUE(db->exec("ROLLBACK").ok());
    }
    // After that failure, the guard's destructor leaves the checks off.
    EXPECT_EQ(foreign_keys(*db), 0) << "a failed restore is not tried again behind the caller's back";
}

// A read transaction sees the books as they were when it began, whatever
// another connection commits meanwhile; it begins while another connection
// holds the write lock, and its connection writes nothing until it ends,
// committed or not.
TEST(StoreDb, AReadTransactionSeesOneStateWaitsForNoWriterAndWritesNothing) {
    // Uses a file rather than memory because both connections must share it and WAL mode needs
    // one.
    const auto dir = selvane::testing::make_temp_dir("store_db_read");
    const std::string file = (dir / "books.db").string();
    auto reader = Db::open(file), writer = Db::open(file);
    ASSERT_TRUE(reader.ok() && writer.ok());
    Db& r = *reader.value();
    Db& w = *writer.value();
    // WAL lets the reader begin while the writer holds the lock, and keeps the reader on its
    // snapshot.
    ASSERT_TRUE(w.exec("PRAGMA journal_mode=WAL; CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1)").ok());
    const char kWriteRefused[] = "attempt to write a readonly database";
    // The read transaction is ended both ways: committed, and dropped without a commit.
    for (bool committed : {true, false}) {
        SCOPED_TRACE(committed ? "committed" : "dropped");
        auto held = Transaction::begin(w);  // the write lock, taken first
        ASSERT_TRUE(held.ok()) << held.text();
        auto tx = Transaction::read(r);
        ASSERT_TRUE(tx.ok()) << tx.text();
        ASSERT_TRUE(w.exec("INSERT INTO t VALUES (2)").ok());
        ASSERT_TRUE(held->commit().ok());
        // Still one row, because the reader's snapshot was taken before the insert of 2 was
        // committed.
        EXPECT_EQ(r.one_i64("SELECT COUNT(*) FROM t").value(), 1);
        // While the read transaction is open, a write through the reader fails with the engine's
        // read-only text.
        EXPECT_EQ(r.exec("INSERT INTO t VALUES (3)").text(), kWriteRefused);
        EXPECT_EQ(r.one_i64("SELECT COUNT(*) FROM t").value(), 1);
        if (committed) ASSERT_TRUE(tx->commit().ok());
        { Transaction ended = std::move(tx).value(); }
        EXPECT_FALSE(r.in_transaction());
        // Once the read has ended, the committed row appears. Deleting it brings the table back to
        // one row for the next pass.
        EXPECT_EQ(r.one_i64("SELECT COUNT(*) FROM t").value(), 2);
        ASSERT_TRUE(r.exec("DELETE FROM t WHERE n=2").ok());
    }
}

// A work failure wins over a closing failure, and a closing failure wins over the work's value.
TEST(StoreDb, ThenClosedKeepsTheFirstFailure) {
    struct Case {
        Result<int> work;
        Status closed;
        const char* want;  // nullptr: the work's value
    } cases[] = {
        {7, {}, nullptr},
        {7, fail("closing"), "closing"},
        {fail("work"), fail("closing"), "work"},
        {fail("work"), {}, "work"},
    };
    for (Case& c : cases) {
        Result<int> got = then_closed(std::move(c.work), c.closed);
        if (c.want) EXPECT_EQ(got.text(), c.want);
        else EXPECT_EQ(got.value(), 7);
    }
}

// file_size must equal the page count times the page size. Columns of an unknown table come back
// empty, not as an error.
TEST(StoreDb, BackupQuickCheckSizeAndColumnsOfTheMainFile) {
    const auto dir = selvane::testing::make_temp_dir("store_db_backup");
    auto db = Db::open((dir / "books.db").string());
    ASSERT_TRUE(db.ok());
    Db& live = *db.value();
    ASSERT_TRUE(live.exec("CREATE TABLE t(x, y, z); INSERT INTO t VALUES (1, 'a', NULL)").ok());
    EXPECT_TRUE(live.quick_check().sound());
    EXPECT_EQ(live.file_size().value(),
              live.one_i64("PRAGMA page_count").value() * live.one_i64("PRAGMA page_size").value());
    EXPECT_EQ(live.columns("t").value(), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(live.columns("nowhere").value().empty());

    const std::string copy = (dir / "copy.db").string();
    ASSERT_TRUE(live.backup_to(copy).ok());
    auto copied = Db::open(copy);
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(copied.value()->one_text("SELECT y FROM t").value(), "a");
    // A backup into a missing folder fails with the engine's message followed by the path.
    EXPECT_EQ(live.backup_to((dir / "no folder" / "copy.db").string()).text(),
              "unable to open database file: " + (dir / "no folder" / "copy.db").string());
    std::filesystem::remove_all(dir);
}

TEST(StoreDb, AnyStoredValueConvertsAsSqlReadsIt) {
    auto db = memory_db();
    auto st = db->prepare("SELECT NULL, 7, 2.5, '12abc', x'4142'");
    ASSERT_TRUE(st.ok());
    ASSERT_TRUE(st->step().value());
    struct Case {
        StorageClass type;
        double f64;
        int64_t i64;
        const char* text;
    } cases[] = {
        {StorageClass::Null, 0, 0, ""},        {StorageClass::Integer, 7, 7, "7"}, {StorageClass::Real, 2.5, 2, "2.5"},
        {StorageClass::Text, 12, 12, "12abc"}, {StorageClass::Blob, 0, 0, "AB"},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(st->storage_class(i), cases[i].type);
        EXPECT_EQ(st->as_f64(i), cases[i].f64);
        EXPECT_EQ(st->as_i64(i), cases[i].i64);
        EXPECT_EQ(st->as_text(i), cases[i].text);
    }
}

}  // namespace
