#pragma once

// The engine's trace: with a level of 1 or more (LumoBase::SetTraceLevel),
// every frame sent and every frame received writes a detail line.
// Process-wide; any thread.

#include <atomic>

namespace lumora {

inline std::atomic<int>& TraceLevel() {
  static std::atomic<int> level{0};
  return level;
}

inline bool TraceFrames() { return TraceLevel().load(std::memory_order_relaxed) > 0; }

}  // namespace lumora
