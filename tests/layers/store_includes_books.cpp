// Must not build: the store including a feature above it.
#include "books/cashbook.h"
