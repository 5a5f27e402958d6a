#pragma once

// The event injector of the test modules (the facade's test module and
// FakeRecorder.so): message 5900 with an event id, its parameter text and a
// send flag. Posted, the event travels as a module's post does (a GUI
// callback then runs on core pool 1); sent, its handlers run on the thread
// that sent 5900, as for the events modules send synchronously.

#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"

namespace testinject {

inline int InjectEvent(::CoreInterface* core, int eventId, const char* params, bool send) {
  if (send) return core->Invoke(eventId, params);
  core->Post(eventId, params, false, 0);
  return 0;
}

inline hubrix::Handler EventInjectorHandler() { return hubrix::MakeHandler<&InjectEvent>(); }

// Registers the injector with the core as its context; unregister with the same core.
inline void RegisterEventInjector(::CoreInterface* core) {
  core->Register(hubrix::msg::test::kInjectEvent, EventInjectorHandler(), core, "EventInjector", 0);
}

inline void UnregisterEventInjector(::CoreInterface* core) {
  core->Unregister(hubrix::msg::test::kInjectEvent, EventInjectorHandler(), core);
}

}  // namespace testinject
