#pragma once

// The library's I/O threads: one asio context shared by every connection of
// the process, started on first use and stopped at exit. Each connection
// runs its handlers on a strand of its own, so its events never overlap.

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <thread>
#include <vector>

namespace netio {

class Engine {
 public:
  static Engine& Get();

  asio::io_context& Context() { return m_context; }
  // Whether the calling thread is one of the library's I/O threads (every
  // callback runs on one): calls that would wait for a callback do not wait
  // there, so that no I/O thread ever waits for another.
  static bool OnIoThread();
  // Whether the I/O threads have stopped (the process is ending): nothing
  // runs on them any more.
  static bool Stopped();

 private:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  asio::io_context m_context;
  asio::executor_work_guard<asio::io_context::executor_type> m_work;
  std::vector<std::thread> m_threads;  // last: they run on what is above
};

}  // namespace netio
