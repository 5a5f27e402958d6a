#pragma once

// The end of the process, one for the whole process: a shared library of
// its own, so that the core and every module (each with its own copy of
// ClientCommon) see the same one. The core begins it when it stops its
// pools on the way out (StopHubrix). A module's worker that waits for
// something of its own, such as the outcome of a connect, also wakes when
// the end begins, so that the end's bounded wait for busy workers is not
// spent on it.
//
// Any thread. A wake runs under the end's lock: it only flags and notifies,
// and never calls back into this unit.

#include <functional>

namespace Fundara::processend {

// Begins the end, once: every watch's wake runs, on this thread, before
// Begin returns. Later calls do nothing.
__attribute__((visibility("default"))) void Begin();
__attribute__((visibility("default"))) bool Begun();

// While a TWatch lives, its wake runs once when the end begins (at once, in
// the constructor, when it has begun already). Once the destructor has
// returned, the wake neither runs nor will run.
class __attribute__((visibility("default"))) TWatch {
 public:
  explicit TWatch(std::function<void()> wake);
  ~TWatch();
  TWatch(const TWatch&) = delete;
  TWatch& operator=(const TWatch&) = delete;

 private:
  int m_id = 0;  // 0: never registered (the end had begun)
};

}  // namespace Fundara::processend
