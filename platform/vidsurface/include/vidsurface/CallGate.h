#pragma once

// A gate in front of a callback: Close makes sure that the callback runs no
// more once it returns. It stops new calls and waits for the calls under way
// on other threads; a call under way on the closing thread itself (Close
// called from inside the callback) finishes on its own. No lock is held
// while the callback runs.
//
// A gate opens in sessions: Open gives a new session number, and a call made
// for an older session is refused, so work prepared before a close and a
// reopen never reaches the callback of the new session.
//
// Any thread.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vidsurface {

class CallGate {
 public:
  CallGate() = default;
  CallGate(const CallGate&) = delete;
  CallGate& operator=(const CallGate&) = delete;

  // Opens the gate (again) and returns the new session.
  std::uint64_t Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    return ++m_session;
  }

  // The session calls are let through for; 0 while closed.
  std::uint64_t Session() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open ? m_session : 0;
  }

  // Runs call() when the gate is open for session (0: whatever session is
  // open); false when it did not run.
  template <typename F>
  bool Call(std::uint64_t session, F&& call) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_open || (session != 0 && session != m_session)) return false;
      ++m_active;
    }
    Inside().push_back(this);
    call();
    Inside().pop_back();
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_active;
    m_idle.notify_all();
    return true;
  }

  // Closes the gate; returns once no call runs on another thread.
  void Close() {
    const auto mine = std::count(Inside().begin(), Inside().end(), this);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_open = false;
    m_idle.wait(lock, [&] { return m_active == mine; });
  }

  // Whether the calling thread is inside a call of this gate.
  bool CallingHere() const { return std::find(Inside().begin(), Inside().end(), this) != Inside().end(); }

 private:
  // The gates whose calls run on this thread, innermost last.
  static std::vector<const CallGate*>& Inside() {
    thread_local std::vector<const CallGate*> inside;
    return inside;
  }

  mutable std::mutex m_mutex;  // guards everything below
  std::condition_variable m_idle;
  bool m_open = false;
  std::uint64_t m_session = 0;
  long m_active = 0;
};

}  // namespace vidsurface
