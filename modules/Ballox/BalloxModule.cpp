// The module contract's exports, in Ballox.so alone: the tests link the
// module's objects without them.
#include "Ballox.h"
#include "ModuleEntry.h"

PALVO_MODULE_ENTRY(CBallox)
