#pragma once

// The listener's sink, shared by the listener and the accepted connections
// that are not attached yet (each on its own strand, so calls may overlap).
// Close makes sure that the sink hears nothing after Release: it stops new
// calls and waits for the ones under way on other threads, except on an I/O
// thread (IOService.h, lifetimes), where a call under way finishes on its
// own.

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "Engine.h"
#include "netio/IOService.h"

namespace netio {

class Connection;

class SinkGate {
 public:
  explicit SinkGate(IOEvent* sink) : m_sink(sink) {}

  // Any thread. Runs call(sink) unless the gate is closed; false then.
  template <typename F>
  bool Call(F&& call) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_closed) return false;
      ++m_active;
    }
    Inside().push_back(this);
    call(m_sink);
    Inside().pop_back();
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_active;
    m_idle.notify_all();
    return true;
  }

  // Any thread. Returns once no call runs on another thread (on an I/O
  // thread: at once); the accepted connections still tracked are handed back
  // for closing.
  std::vector<std::weak_ptr<Connection>> Close() {
    const auto mine = std::count(Inside().begin(), Inside().end(), this);
    const bool wait = !Engine::OnIoThread();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    if (wait) m_idle.wait(lock, [&] { return m_active == mine; });
    return std::move(m_tracked);
  }

  void Track(std::weak_ptr<Connection> connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_tracked, [](const std::weak_ptr<Connection>& c) { return c.expired(); });
    m_tracked.push_back(std::move(connection));
  }

 private:
  // The gates whose calls run on this thread, innermost last.
  static std::vector<const SinkGate*>& Inside() {
    thread_local std::vector<const SinkGate*> inside;
    return inside;
  }

  IOEvent* const m_sink;
  std::mutex m_mutex;  // guards everything below
  std::condition_variable m_idle;
  bool m_closed = false;
  long m_active = 0;
  std::vector<std::weak_ptr<Connection>> m_tracked;
};

}  // namespace netio
