#pragma once

// Waits on a real in-process bus until a pool has run what was queued on it.

#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "HubrixImpl.h"
#include "hubrix/BusHandler.h"
#include "hubrix/MessageIds.h"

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
  const int id = hubrix::msg::test::kFirstNumbered + pool;
  bus.Register(id, hubrix::MakeHandler<&Mark::Hit>(), &mark, "Test::Drain", pool);
  bus.Post(id, "", false, 0);
  std::thread::id thread = mark.reached.get_future().get();
  bus.Unregister(id, hubrix::MakeHandler<&Mark::Hit>(), &mark);
  return thread;
}

// Until what the pools run has stopped starting more: rounds of Drain over
// every (bus, pool), until three rounds in a row leave seen() as it was (a
// handler may post on into another pool, behind that pool's mark). Waits on
// the pools themselves, never for a quiet spell, so a slow machine only
// makes it slower. Gives up after many rounds of something that never stops.
template <typename Seen>
void DrainUntilStable(const std::vector<std::pair<hubrix::HubrixImpl*, int>>& pools, Seen seen) {
  auto last = seen();
  for (int round = 0, stable = 0; stable < 3 && round < 500; ++round) {
    for (const auto& [bus, pool] : pools) Drain(*bus, pool);
    auto now = seen();
    stable = now == last ? stable + 1 : 0;
    last = std::move(now);
  }
}

}  // namespace testbus
