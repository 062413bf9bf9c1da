// Opening the live books: the database file, then the repairs every opening makes.
#include "main/open_books.h"

#include "books/cashbook.h"
#include "reports/receipt_numbers.h"
#include "store/schema.h"

namespace selvane {

Result<std::unique_ptr<Db>> open_books(const std::string& path) {
    auto db = TRY(open_db(path));
    TRY_S(repair_receipt_numbers(*db));
    settle_balances_at_open(*db);
    return db;
}

}  // namespace selvane
