// Must not build: the store including a feature above it.
#include "books/stale_balances.h"
