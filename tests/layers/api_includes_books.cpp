// Must not build: the request contract including a feature above it.
#include "books/amounts.h"
