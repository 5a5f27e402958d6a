#include "base/Mutex.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(MutexProxy, ReleasesWhenScopeIsLeftByException) {
  Fundara::Mutex mutex;
  try {
    Fundara::MutexProxy hold(mutex);
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  // A held non-recursive mutex would fail trylock.
  EXPECT_EQ(pthread_mutex_trylock(mutex.getNative()), 0);
  mutex.unlock();
}

}  // namespace
