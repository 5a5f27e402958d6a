// The module contract's exports of Renvolt.so.
#include "ModuleEntry.h"
#include "Renvolt.h"

PALVO_MODULE_ENTRY(CRenvolt)
