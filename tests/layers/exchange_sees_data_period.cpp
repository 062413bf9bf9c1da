// Builds: exchange sees the data period of the reports.
#include "exchange/routes.h"
#include "reports/data_period.h"
