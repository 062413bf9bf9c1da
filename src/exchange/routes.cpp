// The exchange's routes, each bound by the module that serves it.
#include "exchange/routes.h"

#include "exchange/backup.h"
#include "exchange/import_v31.h"
#include "exchange/restore.h"
#include "exchange/workbook.h"

namespace selvane {

void bind_exchange_routes(RouteBinder& r) {
    bind_backup_routes(r);
    bind_restore_routes(r);
    bind_import_v31_routes(r);
    bind_workbook_routes(r);
}

}  // namespace selvane
