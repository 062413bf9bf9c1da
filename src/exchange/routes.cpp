#include "exchange/exchange.h"

namespace selvane {

void bind_exchange_routes(RouteBinder& r) {
    r.on("GET /api/backup/info", backup_info);
    r.on("POST /api/backup/save", backup_save);
    r.on("GET /api/backup/download", backup_download);
    r.on("POST /api/backup/restore", restore_db);
    r.on("POST /api/backup/reset-clean", reset_db);
    r.on("POST /api/backup/import-v31", import_v31_db);
    r.on("POST /api/export/excel", export_excel);
    r.on("POST /api/settings/generate-dummy-data", generate_dummy_data);
}

}  // namespace selvane
