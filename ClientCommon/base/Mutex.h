#pragma once

#include <pthread.h>

#include "base/Export.h"

namespace Fundara {

// A plain, non-recursive mutex: a thread that locks it while holding it
// blocks for ever. Not copyable: two objects sharing one native handle would
// destroy it twice.
class FUNDARA_EXPORT Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();
  // For condition-variable waits.
  pthread_mutex_t* getNative();

 private:
  pthread_mutex_t m_mutex;
};

// Holds a mutex for exactly its own lifetime, also when the scope is left by
// an exception.
class FUNDARA_EXPORT MutexProxy {
 public:
  explicit MutexProxy(Mutex& mutex);
  ~MutexProxy();
  MutexProxy(const MutexProxy&) = delete;
  MutexProxy& operator=(const MutexProxy&) = delete;

 private:
  Mutex& m_mutex;
};

}  // namespace Fundara
