// The module contract's exports of Tickora.so.
#include "ModuleEntry.h"
#include "Tickora.h"

PALVO_MODULE_ENTRY(CTickora)
