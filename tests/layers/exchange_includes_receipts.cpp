// Must not build: exchange including reports beyond the data period.
#include "reports/receipt_numbers.h"
