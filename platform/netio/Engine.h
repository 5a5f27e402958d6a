#pragma once

// The library's I/O threads, started on first use and stopped at exit: each
// runs an asio context of its own, and each connection or listener is given
// one of them in turn, so a connection's work never hops between threads
// (a hand-off between threads costs a wake-up each time). Each connection
// still runs its handlers on a strand of its own, so its events never
// overlap.

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace netio {

class Engine {
 public:
  static Engine& Get();

  // The context for a new connection or listener (the next in turn).
  asio::io_context& Context();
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

  // A context whose handlers the engine can drop without destroying it.
  class IoContext : public asio::io_context {
   public:
    using asio::io_context::io_context;
    void DropHandlers() { shutdown(); }
  };
  struct Loop {
    IoContext context{1};  // run by one thread
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
  };
  std::vector<std::unique_ptr<Loop>> m_loops;
  std::atomic<unsigned> m_next{0};
  std::vector<std::thread> m_threads;  // last: they run on what is above
};

}  // namespace netio
