// Must not build: a feature including the entry point above it.
#include "main/router.h"
