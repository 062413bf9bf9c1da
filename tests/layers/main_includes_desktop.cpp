// Must not build: main including the desktop window on top of it.
#include "desktop/window.h"
