#include "Engine.h"

#include <pthread.h>

#include <atomic>
#include <exception>

#include "palvo/Log.h"

namespace netio {

namespace {
// Enough to keep a few busy connections from waiting on each other; the work
// per event is small.
constexpr unsigned kIoThreads = 4;

thread_local bool t_ioThread = false;
std::atomic<bool> g_stopped{false};
}  // namespace

bool Engine::OnIoThread() { return t_ioThread; }

bool Engine::Stopped() { return g_stopped.load(std::memory_order_acquire); }

Engine& Engine::Get() {
  static Engine engine;
  return engine;
}

asio::io_context& Engine::Context() {
  return m_loops[m_next.fetch_add(1, std::memory_order_relaxed) % m_loops.size()]->context;
}

Engine::Engine() {
  for (unsigned i = 0; i < kIoThreads; ++i) m_loops.push_back(std::make_unique<Loop>());
  for (unsigned i = 0; i < kIoThreads; ++i) {
    asio::io_context& context = m_loops[i]->context;
    m_threads.emplace_back([&context] {
      t_ioThread = true;
      for (;;) {
        try {
          context.run();
          return;
        } catch (const std::exception& e) {
          // A sink threw: log it and keep the thread serving the others.
          PALVO_LOG(2, "netio: exception escaped an I/O handler: %s", e.what());
        }
      }
    });
    pthread_setname_np(m_threads.back().native_handle(), "NetIO");
  }
}

Engine::~Engine() {
  g_stopped.store(true, std::memory_order_release);
  for (auto& loop : m_loops) {
    loop->work.reset();
    loop->context.stop();
  }
  for (std::thread& t : m_threads) t.join();
  // A pending handler may hold an object of another context (a listener's
  // next connection runs on the next context in turn): every context drops
  // its handlers while all of them still exist, and only then do they go.
  for (auto& loop : m_loops) loop->context.DropHandlers();
}

}  // namespace netio
