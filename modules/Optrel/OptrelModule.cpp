// The module contract's exports for Optrel.so (BaseController.h).

#include "ModuleEntry.h"
#include "Optrel.h"

PALVO_MODULE_ENTRY(COptrel)
