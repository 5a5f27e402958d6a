#pragma once

// Waits on a real in-process bus until a pool has run what was queued on it.

#include <future>
#include <thread>

#include "HubrixImpl.h"
#include "hubrix/BusHandler.h"

namespace testbus {

// Every handler queued on the pool so far has run; returns the pool's thread.
inline std::thread::id Drain(hubrix::HubrixImpl& bus, int pool) {
  struct Mark {
    std::promise<std::thread::id> reached;
    int Hit() {
      reached.set_value(std::this_thread::get_id());
      return 0;
    }
  } mark;
  const int id = 90000 + pool;
  bus.Register(id, hubrix::MakeHandler<&Mark::Hit>(), &mark, "Test::Drain", pool);
  bus.Post(id, "", false, 0);
  std::thread::id thread = mark.reached.get_future().get();
  bus.Unregister(id, hubrix::MakeHandler<&Mark::Hit>(), &mark);
  return thread;
}

}  // namespace testbus
