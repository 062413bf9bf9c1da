// The file hold writes books of any size over the file it holds, a page at a
// time: the memory it needs does not grow with them.
#include "store/file_hold.h"

#include "support/app_support.h"
#include "support/big_books_support.h"
#include "support/exchange_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

TEST(BigFileHoldTest, WritesBooksLargerThanAnyWholeReadOverTheFileInMemoryThatDoesNotGrowWithThem) {
    const fs::path dir = make_temp_dir("big-hold");
    const fs::path held = dir / "books.db", source = dir / "restored.db";
    int64_t page_size = 0;
    {
        auto db = Db::open(held.string());
        ASSERT_TRUE(db.ok()) << db.text();
        sql(*db.value(), "CREATE TABLE t (x); INSERT INTO t VALUES (1)");
        page_size = db.value()->page_size().value();
    }
    const std::string head = slurp(held);
    write_sparse(source, head, kBigBooks);
    {
        auto hold = FileHold::take(held.string());
        ASSERT_TRUE(hold.has_value());
        const MemoryGrowth growth;
        ASSERT_TRUE(growth.peak_reset());
        const Status written = hold->write_over(source, page_size);
        EXPECT_LT(growth.bytes(), kCopyMemoryBound);
        ASSERT_TRUE(written.ok()) << written.text();
    }
    EXPECT_TRUE(holds_head_then_zeros(held, head, kBigBooks));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace selvane::testing
