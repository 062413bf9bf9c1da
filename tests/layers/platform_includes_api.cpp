// Must not build: the OS seam including the request contract above it.
#include "api/state.h"
