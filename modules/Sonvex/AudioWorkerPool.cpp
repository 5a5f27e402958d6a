/*
 * Builds the three-worker pool and waits for one worker by posting a marker task behind its queued
 * work and blocking until that marker has run.
 */
#include "AudioWorkerPool.h"

#include <future>

#include "base/Assert.h"

namespace sonvex {

namespace {

void Reached(std::promise<void>* reached) { reached->set_value(); }

}  // namespace

CAudioWorkerPool::CAudioWorkerPool() : Fundara::ThreadPool(kWorkers, "SonvexAudio") {}

void CAudioWorkerPool::Drain(AudioWorkerKey key) {
  FUNDARA_ASSERT_MSG(!RunsOnWorker(key), "a worker cannot wait for itself");
  std::promise<void> reached;
  Post(Fundara::callback::MakeFunctor(&Reached, &reached), key, true);
  reached.get_future().wait();
}

}  // namespace sonvex
