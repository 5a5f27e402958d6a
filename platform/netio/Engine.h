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
