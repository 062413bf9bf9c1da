// Must not build: a feature including the desktop window.
#include "desktop/window.h"
