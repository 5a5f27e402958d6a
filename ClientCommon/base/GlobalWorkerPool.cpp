#include "base/ThreadPool.h"

// Its own object file: a module library links it, and so starts the worker at
// load, only when its code asks for the pool.

namespace Fundara {

ThreadPool& GlobalWorkerPool() {
  // Built on first use, so another static's constructor may already use it;
  // destroyed after every static built later, the module controller included.
  static ThreadPool pool(1, "GlobalWorker");
  return pool;
}

namespace {
// Starts the worker when the library is loaded.
[[maybe_unused]] ThreadPool& g_startAtLoad = GlobalWorkerPool();
}  // namespace

}  // namespace Fundara
