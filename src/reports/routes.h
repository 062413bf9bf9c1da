// The routes of the reports: data period, budgets, reports, consistency, receipts.
#pragma once

#include "api/route.h"

namespace selvane {

// Binds every route of the reports, each by the module that serves it.
void bind_reports_routes(RouteBinder& r);

}  // namespace selvane
