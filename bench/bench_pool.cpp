// A one-worker pool beside a plain std::thread with a condition-variable
// queue of std::function and beside asio::thread_pool(1), with the same task:
//   idle:  post one task, spin until it has run, post the next (the worker
//          has nothing else to do between tasks): posts per second
//   asleep: the same with a pause before each post, long enough for the
//          worker to go to sleep: only post-to-run is timed
//   burst: post 1024 tasks at once, spin until all have run: tasks per second
// Our pool gets each task as an owned functor made by MakeFunctor, as its
// callers post them.

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "PairedBench.h"
#include "base/Functor.h"
#include "base/ThreadPool.h"

namespace {

using palvo::bench::Seconds;

constexpr int kBurst = 1024;
constexpr std::chrono::microseconds kNoPause{0};
// Long enough for a worker to go to sleep.
constexpr std::chrono::microseconds kSleep{200};

void Count(std::atomic<long>* count) { count->fetch_add(1, std::memory_order_release); }

void WaitFor(const std::atomic<long>& count, long target) {
  while (count.load(std::memory_order_acquire) < target) {
  }
}

// The textbook queue: push under the lock, notify after it.
class PlainQueue {
 public:
  PlainQueue() : m_thread([this] { Run(); }) {}
  ~PlainQueue() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
  }
  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_queue.push_back(std::move(task));
    }
    m_wake.notify_one();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
      if (m_queue.empty()) return;
      std::function<void()> task = std::move(m_queue.front());
      m_queue.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_queue;
  bool m_stop = false;
  std::thread m_thread;
};

// post(count) queues one task that calls Count(count). One task at a time,
// after a pause when one is given; only post-to-run is timed.
template <typename PostFn>
double OneAtATime(long posts, std::chrono::microseconds pause, PostFn post) {
  std::atomic<long> count{0};
  double seconds = 0;
  for (long i = 1; i <= posts; ++i) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    seconds += Seconds([&] {
      post(&count);
      WaitFor(count, i);
    });
  }
  return posts / seconds;
}

template <typename PostFn>
double Burst(long rounds, PostFn post) {
  std::atomic<long> count{0};
  const double seconds = Seconds([&] {
    for (long r = 1; r <= rounds; ++r) {
      for (int i = 0; i < kBurst; ++i) post(&count);
      WaitFor(count, r * kBurst);
    }
  });
  return rounds * kBurst / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  const long posts = palvo::bench::Count(options, 50000, 100);
  const long asleepPosts = palvo::bench::Count(options, 1000, 10);
  const long rounds = palvo::bench::Count(options, 200, 2);

  Fundara::ThreadPool pool(1);
  PlainQueue plain;
  asio::thread_pool asioPool(1);
  auto postOurs = [&](std::atomic<long>* count) {
    pool.Post(Fundara::callback::MakeFunctor(&Count, count), 0, true);
  };
  // A functor that the poster keeps and posts again: no allocation per task.
  std::atomic<long>* reusedCount = nullptr;
  std::unique_ptr<Fundara::callback::Functor> reused(Fundara::callback::MakeFunctor(
      +[](std::atomic<long>** count) { Count(*count); }, &reusedCount));
  auto postReused = [&](std::atomic<long>* count) {
    reusedCount = count;
    pool.Post(reused.get(), 0, false);
  };
  auto postPlain = [&](std::atomic<long>* count) { plain.Post([count] { Count(count); }); };
  auto postAsio = [&](std::atomic<long>* count) { asio::post(asioPool, [count] { Count(count); }); };

  table.Compare(
      "pool: idle post-to-run", "std::thread+cv queue", "posts/s",
      [&] { return OneAtATime(posts, kNoPause, postOurs); },
      [&] { return OneAtATime(posts, kNoPause, postPlain); }, 1.0);
  table.Compare(
      "pool: idle post-to-run", "asio::thread_pool(1)", "posts/s",
      [&] { return OneAtATime(posts, kNoPause, postOurs); },
      [&] { return OneAtATime(posts, kNoPause, postAsio); });
  table.Compare(
      "pool: post to a sleeping worker", "std::thread+cv queue", "posts/s",
      [&] { return OneAtATime(asleepPosts, kSleep, postOurs); },
      [&] { return OneAtATime(asleepPosts, kSleep, postPlain); });
  table.Compare(
      "pool: the same, functor reused", "std::thread+cv queue", "posts/s",
      [&] { return OneAtATime(asleepPosts, kSleep, postReused); },
      [&] { return OneAtATime(asleepPosts, kSleep, postPlain); });
  table.Compare(
      "pool: 1024-task burst", "std::thread+cv queue", "tasks/s", [&] { return Burst(rounds, postOurs); },
      [&] { return Burst(rounds, postPlain); }, 1.0);
  table.Compare(
      "pool: 1024-task burst", "asio::thread_pool(1)", "tasks/s", [&] { return Burst(rounds, postOurs); },
      [&] { return Burst(rounds, postAsio); });
  return table.Finish("bench_pool");
}
