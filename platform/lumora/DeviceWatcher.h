#pragma once

// An engine's device thread: it notices cameras coming and going (udev's
// events for V4L2 nodes; the test hooks for test-pattern cameras), lists the
// cameras afresh and tells the receiver what arrived and what left, by
// listed name. One path for both kinds. The receiver is called through a
// gate: after SetReceiver or Stop returns, the old one hears nothing more.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Devices.h"
#include "lumora/Lumora.h"
#include "vidsurface/CallGate.h"

namespace lumora {

class DeviceWatcher {
 public:
  DeviceWatcher() = default;
  ~DeviceWatcher();
  DeviceWatcher(const DeviceWatcher&) = delete;
  DeviceWatcher& operator=(const DeviceWatcher&) = delete;

  // Lists the cameras (the list changes are measured from) and starts the
  // thread. False when the thread's wake-up cannot be made.
  bool Start();
  // Not from the device thread itself (a receiver stopping its engine).
  void Stop();
  bool OnThread() const { return m_thread.get_id() == std::this_thread::get_id(); }
  void SetReceiver(Quarv_VideoDevChange* receiver);
  // The camera list may have changed: every running watcher looks.
  static void PokeAll();

 private:
  void Run();
  void Poke();
  void Notify(bool arrived, const std::string& name);

  int m_wake = -1;  // an eventfd
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::vector<Camera> m_known;  // the thread's once started

  std::mutex m_mutex;  // guards the receiver and its session
  Quarv_VideoDevChange* m_receiver = nullptr;
  std::uint64_t m_session = 0;
  vidsurface::CallGate m_gate;
};

}  // namespace lumora
