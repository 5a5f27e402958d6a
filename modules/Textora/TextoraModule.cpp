// The module contract's exports, in Textora.so alone: the tests link the
// module's objects without them.
#include "ModuleEntry.h"
#include "Textora.h"

PALVO_MODULE_ENTRY(CTextora)
