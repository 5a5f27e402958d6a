// The module contract's exports of Moterra.so.
#include "ModuleEntry.h"
#include "Moterra.h"

PALVO_MODULE_ENTRY(CMoterra)
