#pragma once

// The connections of a CMediaController subclass that the network library
// has not released yet. The owner counts each one it creates and each release,
// and waits for none to be left before it goes: a release that calls back
// into a destroyed object would crash.
//
// Any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace parlix {

class LiveProxyCount {
 public:
  void Added() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_live;
  }

  // A release without a matching Added leaves the count at 0.
  void Released() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_live > 0) --m_live;
    m_changed.notify_all();
  }

  // Waits at most timeout for every connection to be released; the number
  // still live (0 when all went).
  int WaitForNone(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, timeout, [this] { return m_live == 0; });
    return m_live;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_live = 0;
};

}  // namespace parlix
