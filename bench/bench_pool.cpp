// Post-to-run latency of a one-worker pool: the time from Post until the
// functor runs on the worker, with the worker idle (woken from its wait) and
// with the worker already busy draining a burst.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "base/Functor.h"
#include "base/ThreadPool.h"

namespace {

void Signal(std::atomic<bool>* ran) { ran->store(true, std::memory_order_release); }

void BM_PostToRunIdleWorker(benchmark::State& state) {
  Fundara::ThreadPool pool(1);
  std::atomic<bool> ran{false};
  for (auto _ : state) {
    ran.store(false, std::memory_order_relaxed);
    pool.Post(Fundara::callback::MakeFunctor(&Signal, &ran), 0, true);
    while (!ran.load(std::memory_order_acquire)) {
    }
  }
}
BENCHMARK(BM_PostToRunIdleWorker)->UseRealTime();

void Count(std::atomic<int>* count) { count->fetch_add(1, std::memory_order_release); }

// Per task, when a burst is queued at once.
void BM_PostBurst(benchmark::State& state) {
  Fundara::ThreadPool pool(1);
  const int burst = static_cast<int>(state.range(0));
  std::atomic<int> count{0};
  for (auto _ : state) {
    count.store(0, std::memory_order_relaxed);
    for (int i = 0; i < burst; ++i) pool.Post(Fundara::callback::MakeFunctor(&Count, &count), 0, true);
    while (count.load(std::memory_order_acquire) != burst) {
    }
  }
  state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_PostBurst)->Arg(64)->Arg(1024)->UseRealTime();

// A not-owned functor posted again and again: no allocation on the way.
void BM_PostToRunReused(benchmark::State& state) {
  std::atomic<bool> ran{false};
  std::unique_ptr<Fundara::callback::Functor> signal(Fundara::callback::MakeFunctor(&Signal, &ran));
  // Joined before the functor goes.
  Fundara::ThreadPool pool(1);
  for (auto _ : state) {
    ran.store(false, std::memory_order_relaxed);
    pool.Post(signal.get(), 0, false);
    while (!ran.load(std::memory_order_acquire)) {
    }
  }
}
BENCHMARK(BM_PostToRunReused)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
