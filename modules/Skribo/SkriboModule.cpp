// The module contract's exports, in Skribo.so alone: the tests link the
// module's objects without them.
#include "ModuleEntry.h"
#include "Skribo.h"

PALVO_MODULE_ENTRY(CSkribo)
