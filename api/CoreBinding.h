#pragma once

// The facade's link to the core library, libHubrix.so, loaded at run time
// from the facade's own folder.
//
// Threads: Initialize runs under a lock (the GUI calls it once, on its
// thread); the entry points are written once there and read lock-free by
// every export afterwards, from any thread.

#include <atomic>
#include <mutex>
#include <optional>

#include "hubrix/Hubrix.h"

namespace facadex {

class CoreBinding {
 public:
  // The core's file name, looked up beside the facade library.
  static constexpr const char* kCoreFileName = "libHubrix.so";

  static CoreBinding& Instance();

  // Loads the core, binds its entry points and starts it with the data
  // folder. False when the core cannot be loaded, lacks an entry point (it is
  // released again, nothing stays bound) or its start-up fails (it stays
  // bound). A second call after a bound start-up starts nothing and returns
  // the first call's result.
  bool Initialize(const char* dataPath);

  bool IsBound() const { return m_register.load(std::memory_order_acquire) != nullptr; }

  // Queue a message for the modules (post filter 0); false when unbound.
  bool Post(int msgId, const char* params) const;
  // Runs the message's handlers on this thread; nullopt when unbound,
  // otherwise the last handler's answer (-1 when none).
  std::optional<int> Send(int msgId, const char* params) const;
  // Registers a GUI callback adapter; false when unbound.
  bool Register(int msgId, hubrix::Handler handler, const char* name, void* context) const;
  // The end of the process: the core stops its pools (StopHubrix); true when
  // every worker ended, and when unbound (nothing runs).
  bool Stop() const;

 private:
  using InitFn = decltype(&::InitHubrix);
  using PostFn = decltype(&::PostCoreMessage);
  using SendFn = decltype(&::SendCoreMessage);
  using RegisterFn = decltype(&::Register2Message);
  using StopFn = decltype(&::StopHubrix);

  CoreBinding() = default;

  std::mutex m_initMutex;
  bool m_started = false;      // guarded by m_initMutex
  bool m_startResult = false;  // guarded by m_initMutex
  std::atomic<InitFn> m_init{nullptr};
  std::atomic<PostFn> m_post{nullptr};
  std::atomic<SendFn> m_send{nullptr};
  std::atomic<StopFn> m_stop{nullptr};
  // Written last: binds the other four for readers.
  std::atomic<RegisterFn> m_register{nullptr};
};

}  // namespace facadex
