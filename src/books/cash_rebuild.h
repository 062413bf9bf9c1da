// The cash book of books that came without one (a file of an older version):
// every offering and expense gets the row its save posts, and the running
// balances are made right.
#pragma once

#include "store/db.h"
#include "store/status.h"

namespace selvane {

// Inside the caller's transaction, on books whose cash book is empty.
Status rebuild_cash_book(Db& db);

}  // namespace selvane
