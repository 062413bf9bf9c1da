// Builds: a books file sees its own headers, the request contract and the store.
#include "api/fields.h"
#include "api/route.h"
#include "books/amounts.h"
#include "store/db.h"
#include "store/queries.h"
