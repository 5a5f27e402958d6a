// A one-worker pool beside a plain std::thread with a condition-variable
// queue of std::function and beside asio::thread_pool(1), with the same task:
//   idle:   post one task, spin until it has run, post the next (the worker
//           has nothing else to do between tasks): posts per second. Our
//           worker watches its queue for 20 us after a task, the peers go to
//           sleep at once, so this row is mostly watching against a wake-up;
//   asleep: the same with a pause before each post, long enough for every
//           worker to go to sleep: only post-to-run is timed, each side
//           wakes its worker;
//   burst:  post 1024 (or 64) tasks at once, spin until all have run: tasks
//           per second.
// Our pool gets each task as its callers post them: the bus as a callable
// stored in the queue (PostTask), timers and modules as an owned functor
// made by MakeFunctor; the reused row posts one functor again and again.
// Every side counts its runs: a task lost or run twice fails the row. The
// goal of every row: at least as fast as its peer.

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

constexpr std::chrono::microseconds kNoPause{0};
// Long enough for a worker to go to sleep.
constexpr std::chrono::microseconds kSleep{200};
// A task that has not run after this long was lost.
constexpr auto kPatience = std::chrono::seconds(30);

void Count(std::atomic<long>* count) { count->fetch_add(1, std::memory_order_release); }

// Spins until count reaches target; false when it never does. Now and then
// it yields: on a machine busy with other work the worker may share this
// thread's CPU, and a waiter that never yields would keep it from running
// (the same for every side).
bool WaitFor(const std::atomic<long>& count, long target) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (int spins = 1; count.load(std::memory_order_acquire) < target; ++spins) {
    if (spins % 256 == 0) std::this_thread::yield();
    if (spins % 4096 == 0 && std::chrono::steady_clock::now() > deadline) return false;
  }
  return true;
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

// The count after every task has run exactly once: the runs are waited for,
// then a pause lets a task run twice show.
double Checked(const std::atomic<long>& count, long expected, double rate) {
  if (!WaitFor(count, expected)) return -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return count.load(std::memory_order_acquire) == expected ? rate : -1;
}

// post(count) queues one task that calls Count(count). One task at a time,
// after a pause when one is given; only post-to-run is timed.
template <typename PostFn>
double OneAtATime(long posts, std::chrono::microseconds pause, PostFn post) {
  std::atomic<long> count{0};
  double seconds = 0;
  for (long i = 1; i <= posts; ++i) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    bool ran = true;
    seconds += Seconds([&] {
      post(&count);
      ran = WaitFor(count, i);
    });
    if (!ran) return -1;
  }
  return Checked(count, posts, posts / seconds);
}

template <typename PostFn>
double Burst(long rounds, int burst, PostFn post) {
  std::atomic<long> count{0};
  bool ran = true;
  const double seconds = Seconds([&] {
    for (long r = 1; r <= rounds && ran; ++r) {
      for (int i = 0; i < burst; ++i) post(&count);
      ran = WaitFor(count, r * burst);
    }
  });
  return ran ? Checked(count, rounds * burst, rounds * burst / seconds) : -1;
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
  auto postOurs = [&](std::atomic<long>* count) { pool.PostTask(0, [count] { Count(count); }); };
  auto postFunctor = [&](std::atomic<long>* count) {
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
      "pool: idle post-to-run (ours watches)", "std::thread+cv queue", "posts/s",
      [&] { return OneAtATime(posts, kNoPause, postOurs); },
      [&] { return OneAtATime(posts, kNoPause, postPlain); }, 1.0);
  table.Compare(
      "pool: idle post-to-run (ours watches)", "asio::thread_pool(1)", "posts/s",
      [&] { return OneAtATime(posts, kNoPause, postOurs); },
      [&] { return OneAtATime(posts, kNoPause, postAsio); }, 1.0);
  table.Compare(
      "pool: post to a sleeping worker", "std::thread+cv queue", "posts/s",
      [&] { return OneAtATime(asleepPosts, kSleep, postOurs); },
      [&] { return OneAtATime(asleepPosts, kSleep, postPlain); }, 1.0);
  table.Compare(
      "pool: post to a sleeping worker", "asio::thread_pool(1)", "posts/s",
      [&] { return OneAtATime(asleepPosts, kSleep, postOurs); },
      [&] { return OneAtATime(asleepPosts, kSleep, postAsio); }, 1.0);
  table.Compare(
      "pool: the same, MakeFunctor task", "std::thread+cv queue", "posts/s",
      [&] { return OneAtATime(asleepPosts, kSleep, postFunctor); },
      [&] { return OneAtATime(asleepPosts, kSleep, postPlain); }, 1.0);
  table.Compare(
      "pool: the same, functor reused", "std::thread+cv queue", "posts/s",
      [&] { return OneAtATime(asleepPosts, kSleep, postReused); },
      [&] { return OneAtATime(asleepPosts, kSleep, postPlain); }, 1.0);
  for (const int burst : {1024, 64}) {
    const long times = rounds * 1024 / burst;
    const std::string name = "pool: " + std::to_string(burst) + "-task burst";
    table.Compare(
        name, "std::thread+cv queue", "tasks/s", [&] { return Burst(times, burst, postOurs); },
        [&] { return Burst(times, burst, postPlain); }, 1.0);
    table.Compare(
        name, "asio::thread_pool(1)", "tasks/s", [&] { return Burst(times, burst, postOurs); },
        [&] { return Burst(times, burst, postAsio); }, 1.0);
  }
  table.Compare(
      "pool: 1024-task burst, MakeFunctor tasks", "std::thread+cv queue", "tasks/s",
      [&] { return Burst(rounds, 1024, postFunctor); }, [&] { return Burst(rounds, 1024, postPlain); }, 1.0);
  return table.Finish("bench_pool");
}
