// The module contract's exports, in Facetto.so alone: the tests link the
// module's objects without them.
#include "Facetto.h"
#include "ModuleEntry.h"

PALVO_MODULE_ENTRY(CFacetto)
