#pragma once

// The audio module's worker pool. A task's key selects its own worker, so
// each kind of work runs in posting order on one thread, and a playing
// voice message never holds back the term calls of a starting call or
// conference.

#include "base/ThreadPool.h"

namespace sonvex {

enum AudioWorkerKey : unsigned {
  kTermCalls = 0,  // every queued term call; the term's creation
  kRecording = 1,  // voice message encode and finish steps
  kPlayback = 2,   // voice message decode and play
};

class CAudioWorkerPool : public Fundara::ThreadPool {
 public:
  static constexpr int kWorkers = 3;

  CAudioWorkerPool();

  // Any thread but that worker. Returns once everything posted with key so
  // far has run.
  void Drain(AudioWorkerKey key);
};

}  // namespace sonvex
