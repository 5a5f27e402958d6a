#include "Engine.h"

#include <pthread.h>

#include <atomic>
#include <exception>

#include "palvo/Log.h"

namespace netio {

namespace {
// Enough to keep a few busy connections from waiting on each other; the work
// per event is small.
constexpr int kIoThreads = 4;

thread_local bool t_ioThread = false;
std::atomic<bool> g_stopped{false};
}  // namespace

bool Engine::OnIoThread() { return t_ioThread; }

bool Engine::Stopped() { return g_stopped.load(std::memory_order_acquire); }

Engine& Engine::Get() {
  static Engine engine;
  return engine;
}

Engine::Engine() : m_work(asio::make_work_guard(m_context)) {
  for (int i = 0; i < kIoThreads; ++i) {
    m_threads.emplace_back([this] {
      t_ioThread = true;
      for (;;) {
        try {
          m_context.run();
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
  m_work.reset();
  m_context.stop();
  for (std::thread& t : m_threads) t.join();
}

}  // namespace netio
