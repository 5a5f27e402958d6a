#pragma once

// Small helpers for the tests of pools and timers.

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "base/Functor.h"
#include "base/ThreadPool.h"

namespace fundara_test {

// Generous bound for waits that only fail when the code under test is broken.
inline constexpr auto kPatience = std::chrono::seconds(10);

// A functor around a closure that counts its runs and deletions.
class Probe : public Fundara::callback::Functor {
 public:
  explicit Probe(std::function<void()> body = {}, std::atomic<int>* deleted = nullptr)
      : m_body(std::move(body)), m_deleted(deleted) {}
  ~Probe() override {
    if (m_deleted) ++*m_deleted;
  }
  void operator()() override {
    ++m_runs;
    if (m_body) m_body();
  }
  int runs() const { return m_runs; }

 private:
  std::function<void()> m_body;
  std::atomic<int>* m_deleted;
  std::atomic<int> m_runs{0};
};

// A one-shot latch that a task blocks on until the test opens it.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_open = true;
    }
    m_changed.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [this] { return m_open; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_open = false;
};

// Returns once every task posted to that worker before it has run.
inline bool Flush(Fundara::ThreadPool& pool, unsigned key) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ran = done->get_future();
  pool.Post(new Probe([done] { done->set_value(); }), key, true);
  return ran.wait_for(kPatience) == std::future_status::ready;
}

// Polls until pred holds or patience runs out.
template <typename Pred>
bool Eventually(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs work on a thread of its own; whether it returned within patience. A
// call that hangs is left behind, so the test fails instead of hanging.
inline bool ReturnsInTime(std::function<void()> work) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> returned = done->get_future();
  std::thread([work = std::move(work), done] {
    work();
    done->set_value();
  }).detach();
  return returned.wait_for(kPatience) == std::future_status::ready;
}

// Threads of this process that carry that name.
inline int ThreadsNamed(const std::string& name) {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
      std::string line;
      if (std::getline(comm, line) && line == name) ++count;
    }
    closedir(dir);
  }
  return count;
}

}  // namespace fundara_test
