/*
 * Expands the same callback list three times: to declare one zero-initialised record per family,
 * to fill in its size and slots, and to register the records one after another, counting those
 * accepted.
 */
#include "CallbackPrinter.h"

namespace palvo::driver {
namespace {

struct AllRecords {
#define FACADEX_FAMILY(F) F##Callbacks F{};
#define FACADEX_CALLBACK(F, Field, Name, Event, Items)
#include "hubrix/Callbacks.def"
#undef FACADEX_FAMILY
#undef FACADEX_CALLBACK
};

}  // namespace

int RegisterAllCallbacks() {
  AllRecords records;
#define FACADEX_FAMILY(F) records.F.cbSize = sizeof(records.F);
// Name and event id are set before any record is registered, since callbacks run on the core's
// threads.
#define FACADEX_CALLBACK(F, Field, Name, Event, Items)    \
  records.F.Field = &Printer<&F##Callbacks::Field>::Call; \
  Printer<& F##Callbacks::Field>::s_slot = #F "." #Field; \
  Printer<& F##Callbacks::Field>::s_eventId = Event;
#include "hubrix/Callbacks.def"
#undef FACADEX_FAMILY
#undef FACADEX_CALLBACK

  int accepted = 0;
#define FACADEX_FAMILY(F) accepted += F##RegisterCallbacks(&records.F) ? 1 : 0;
#define FACADEX_CALLBACK(F, Field, Name, Event, Items)
#include "hubrix/Callbacks.def"
#undef FACADEX_FAMILY
#undef FACADEX_CALLBACK
  return accepted;
}

}  // namespace palvo::driver
