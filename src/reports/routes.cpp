// The reports' routes, each bound by the module that serves it.
#include "reports/routes.h"

#include "reports/budgets.h"
#include "reports/consistency.h"
#include "reports/dashboard.h"
#include "reports/data_period.h"
#include "reports/period_report.h"
#include "reports/receipts.h"

namespace selvane {

void bind_reports_routes(RouteBinder& r) {
    bind_data_period_routes(r);
    bind_budget_routes(r);
    bind_dashboard_routes(r);
    bind_period_report_routes(r);
    bind_consistency_routes(r);
    bind_receipt_routes(r);
}

}  // namespace selvane
