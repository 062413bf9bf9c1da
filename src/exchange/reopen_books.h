// Books without a connection, opened again once their files change: another
// copy of the program may have restored them meanwhile.
#pragma once

#include "api/state.h"
#include "store/status.h"

namespace selvane {

// Opens the books when the state holds no connection and their files have
// changed since the last opening that found them damaged. The caller holds
// the data root's lock (the one every upload takes), so that no restore of
// another copy runs between an opening and the note of the files it saw.
// Errors: kDamagedBooks while they stay damaged, kUploadsBusyText while
// another copy of the program holds them, else the opening's own.
Status reopen_books_locked(AppState& app);

// The answer while another copy of the program holds the books:
// kUploadsBusyText, with the verdict of a lock held elsewhere.
Error busy_books();

// The same, taking the data root's lock only when the files have changed
// (kUploadsBusyText while another copy keeps it for the whole wait).
Status reopen_books(AppState& app);

}  // namespace selvane
