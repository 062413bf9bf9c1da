// Builds: exchange sees the data period of the reports.
#include "exchange/exchange.h"
#include "reports/data_period.h"
