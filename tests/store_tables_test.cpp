// The dated tables: the day expression and the book order are served by the
// schema's indexes, and the book order in C++ is the order the engine gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/schema.h"
#include "store/tables.h"

using namespace selvane;

namespace {

// A fresh in-memory database with no tables, one for each call.
std::unique_ptr<Db> memory_db() {
    auto db = Db::open(":memory:");
    EXPECT_TRUE(db.ok()) << db.text();
    return std::move(db.value());
}

// Runs EXPLAIN QUERY PLAN and joins column 3, the detail text of each plan row, with "; ", so
// index names and TEMP B-TREE can be searched for.
std::string plan_of(Db& db, const std::string& sql) {
    Stmt st = db.prepare("EXPLAIN QUERY PLAN " + sql).value();
    std::string plan;
    while (st.step().value()) plan += st.opt_text(3).value_or("") + "; ";
    return plan;
}

}  // namespace

// Twelve queries, from three tables by two aliases by two orders: each range with its book order
// must use idx_<table>_date_expr and need no TEMP B-TREE, the engine's separate sort.
TEST(DatedTables, RangeAndBookOrderAreServedByTheExpressionIndexWithoutASort) {
    auto db = memory_db();
    ASSERT_TRUE(init_schema(*db).ok());
    for (const DatedTable& t : {kDonations, kExpenses, kCashBook}) {
        const std::string index = std::string("idx_") + t.table + "_date_expr";
        for (const char* alias : {"", "x"}) {
            for (BookOrder order : {BookOrder::oldest_first, BookOrder::newest_first}) {
                // An empty alias leaves the table unaliased; the same alias goes to day_expr and
                // book_order so that their column references match.
                const std::string from = std::string(t.table) + (*alias ? std::string(" ") + alias : "");
                const std::string sql = "SELECT * FROM " + from + " WHERE " + day_expr(t, alias) + " BETWEEN ? AND ? " +
                                        book_order(t, order, alias) + " LIMIT 50";
                const std::string plan = plan_of(*db, sql);
                EXPECT_NE(plan.find(index), std::string::npos) << sql << "\n" << plan;
                EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << sql << "\n" << plan;
            }
        }
    }
}

// Only the three tables with a plain date index in the schema report one; journal_entries does
// not.
TEST(DatedTables, PlainDateIndexesComeFromTheSchema) {
    const struct {
        DatedTable table;
        bool indexed;
    } cases[] = {{kDonations, true}, {kExpenses, true}, {kCashBook, true}, {kJournalEntries, false}};
    for (const auto& c : cases) EXPECT_EQ(date_column_indexed(c.table), c.indexed) << c.table.table;
}

// Stored dates of every shape a restored or imported file may hold: the C++
// order and the engine's ORDER BY agree row for row.
TEST(DatedTables, BookOrderInCxxIsTheEnginesOrder) {
    auto db = memory_db();
    ASSERT_TRUE(db->exec("CREATE TABLE cash_book (id INTEGER PRIMARY KEY, transaction_date)").ok());
    const char* values[] = {
        "'2024-01-01 09:00'",
        "NULL",
        "'2024-01-01'",
        "x'ff'",
        "''",
        "'2023-12-31'",
        "' '",
        "x''",
        "20240101",
        "'가나다'",
        "1.5",
        "'a'",
        "'2024-01-01T23:00'",
        "x'00'",
        "'Z'",
        "'2024-1-5'",
        "'2024-01-01'",
        "NULL",
        "'\xc2\xa0'",
        "'~'",
    };
    // Ids out of table order, so that neither order is the order of insertion.
    int64_t id = 100;
    for (const char* v : values) {
        // Each id is the last one times 37 mod 101: 100 gives 64, then 45; the twenty ids must all
        // differ, as the primary key requires.
        id = (id * 37) % 101;
        ASSERT_TRUE(db->exec("INSERT INTO cash_book VALUES (" + std::to_string(id) + ", " + v + ")").ok()) << v;
    }

    auto ids_in = [&](BookOrder order) {
        std::vector<int64_t> ids;
        Stmt st = db->prepare("SELECT id FROM cash_book " + book_order(kCashBook, order)).value();
        while (st.step().value()) ids.push_back(st.get_i64(0).value());
        return ids;
    };

    std::vector<BookPlace> places;
    // Reads each row's day value and id; the storage class picks the DayClass, and the text is
    // kept with its byte length, so empty strings, blobs and zero bytes survive.
    Stmt st = db->prepare("SELECT " + day_expr(kCashBook) + ", id FROM cash_book").value();
    while (st.step().value()) {
        const DayClass day = day_class(st.storage_class(0));
        // The text is fetched before the byte count, so the count describes that text; a NULL
        // gives a null pointer, which is kept as an empty string.
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st.raw(), 0));
        places.push_back(
            {day, std::string(text ? text : "", size_t(sqlite3_column_bytes(st.raw(), 0))), st.get_i64(1).value()});
    }
    // Sorting with before_in_book must match the engine's ORDER BY exactly and its reverse the
    // newest-first order, which needs rows with equal days, such as the two NULLs and the two
    // '2024-01-01' rows, to be ordered by id.
    std::sort(places.begin(), places.end(), before_in_book);
    std::vector<int64_t> sorted;
    for (const BookPlace& p : places) sorted.push_back(p.id);

    EXPECT_EQ(sorted, ids_in(BookOrder::oldest_first));
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, ids_in(BookOrder::newest_first));
}
