// Must not build: one feature including another beside it.
#include "books/amounts.h"
