// Damaged books of any size can be rescued: a restore over books that do not
// open copies them into the backups folder and writes the restored books
// over them a piece at a time, with memory that does not grow with them.
#include <fstream>
#include <string>

#include "support/big_books_support.h"
#include "support/exchange_support.h"

namespace selvane::testing {
namespace {

namespace fs = std::filesystem;

class BigBooksTest : public AppFixture {
protected:
    fs::path live() const { return root_ / kDbFileName; }
};

TEST_F(BigBooksTest, DamagedBooksLargerThanAnyWholeReadAreRestoredInMemoryThatDoesNotGrowWithThem) {
    struct Case {
        const char* name;
        int64_t at;         // where the damage lies on the first page
        std::string bytes;  // what a disk fault wrote there
    };
    const Case cases[] = {
        {"damaged header", 0, "not a database!!"},
        {"damaged schema page", 100, std::string(8, '\xff')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.reset();
        fs::remove_all(root_);
        root_ = make_temp_dir("big-books");
        reopen();
        ASSERT_NO_FATAL_FAILURE(seed_books(db()));
        const fs::path saved = ok("POST", "/api/backup/save")["saved_path"].get<std::string>();
        const json backed_up = book_figures();

        // The books as the program left them, grown past any whole read and
        // damaged on their first page.
        app_.reset();
        std::string head = slurp(live());
        // The header counts every page of the grown file, as the engine
        // writes it for books of that size.
        const int64_t page_size = (uint8_t(head[16]) << 8) | uint8_t(head[17]);
        const auto pages = uint32_t(kBigBooks / page_size);
        for (int i = 0; i < 4; ++i) head[size_t(28 + i)] = char((pages >> (8 * (3 - i))) & 0xff);
        head.replace(size_t(c.at), c.bytes.size(), c.bytes);
        write_sparse(live(), head, kBigBooks);
        ASSERT_NO_FATAL_FAILURE(reopen());
        ASSERT_EQ(app_->db, nullptr);

        const json files = upload(slurp(saved));
        const MemoryGrowth growth;
        ASSERT_TRUE(growth.peak_reset());
        const Result<json> restored = call("POST", "/api/backup/restore", nullptr, nullptr, files);
        EXPECT_LT(growth.bytes(), kCopyMemoryBound);
        ASSERT_TRUE(restored.ok()) << restored.text();

        ASSERT_NE(app_->db, nullptr);
        EXPECT_EQ(book_figures(), backed_up);
        EXPECT_LT(int64_t(fs::file_size(live())), int64_t(1) << 20);
        // The safety copy holds every page of the damaged books. Books whose
        // header the engine still reads are copied through it, which sets the
        // header's own counters: its first 100 bytes are the engine's.
        const fs::path safety = restored.value()["backup_file"].get<std::string>();
        std::string expected = head;
        if (c.at >= 100) {
            std::ifstream in(safety, std::ios::binary);
            in.read(expected.data(), 100);
        }
        EXPECT_TRUE(holds_head_then_zeros(safety, expected, kBigBooks));
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace selvane::testing
