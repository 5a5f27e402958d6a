// The module contract's exports of Postlo.so.
#include "ModuleEntry.h"
#include "Postlo.h"

PALVO_MODULE_ENTRY(CPostlo)
