#pragma once

// Millisecond timestamps of the video frames. Frames keep their own push time;
// a frame that comes one millisecond early (the caller's timer is coarse) is
// moved to just after the previous one, an earlier one is dropped, so the
// timestamps the encoder sees only ever grow.
// Not thread-safe: the engine calls it under its video lock.

#include <cstdint>
#include <optional>

namespace mediolo {

// Pushed times beyond this distance from the engine's start are refused as
// garbage; the bound keeps every later timestamp sum far from overflow.
inline constexpr int64_t kMaxElapsedMs = int64_t{1} << 40;

// time - start, or nothing when it lies beyond kMaxElapsedMs either way.
std::optional<int64_t> ElapsedMs(int64_t timeMs, int64_t startMs);

class VideoClock {
 public:
  // The timestamp for a frame pushed elapsedMs after the engine's start, or
  // nothing when the frame is too early and must be dropped.
  std::optional<int64_t> Admit(int64_t elapsedMs);
  int64_t Next() const { return m_next; }

 private:
  int64_t m_next = 0;
};

}  // namespace mediolo
