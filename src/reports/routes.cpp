#include "api/route.h"
#include "reports/budgets.h"
#include "reports/consistency.h"
#include "reports/dashboard.h"
#include "reports/data_period.h"
#include "reports/period_report.h"
#include "reports/receipts.h"

namespace selvane {

void bind_reports_routes(RouteBinder& r) {
    r.on("GET /api/settings/data-period", [](Ctx& c) -> Result<Reply> { return Reply(data_period(c.db())); });

    r.on("GET /api/budgets", [](Ctx& c) -> Result<Reply> { return budgets_get(c.db(), c.params); });
    r.on("POST /api/budgets", [](Ctx& c) -> Result<Reply> { return budget_save(c.db(), c.body); });
    r.on("DELETE /api/budgets/{id}", [](Ctx& c) -> Result<Reply> { return budget_delete(c.db(), *c.id); });

    r.on("GET /api/reports/dashboard", [](Ctx& c) -> Result<Reply> { return dashboard(c.db(), c.params); });
    r.on("GET /api/reports/period", [](Ctx& c) -> Result<Reply> { return period_report(c.db(), c.params); });
    r.on("GET /api/reports/opening-balance", [](Ctx& c) -> Result<Reply> { return opening_balance(c.db(), c.params); });

    r.on("GET /api/maintenance/consistency", [](Ctx& c) -> Result<Reply> { return consistency_report(c.db()); });

    r.on("GET /api/tax-receipts/next-serial",
         [](Ctx& c) -> Result<Reply> { return tax_receipt_next(c.db(), c.params); });
    r.on("GET /api/tax-receipts/summary",
         [](Ctx& c) -> Result<Reply> { return tax_receipt_summary(c.db(), c.params); });
    r.on("POST /api/tax-receipts", [](Ctx& c) -> Result<Reply> { return tax_receipt_save(c.db(), c.body); });
}

}  // namespace selvane
