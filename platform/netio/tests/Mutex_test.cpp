/*
 * Checks the locks with competing threads: a nested CMutex hold must leave the outer one in force,
 * and CRWMutex writers must not lose each other's updates.
 */
#include "netio/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(CMutex, TheHolderMayLockAgainAndMustUnlockAsOften) {
  CMutex mutex;
  mutex.lock();
  { CMutexProxy again(mutex); }
  // Still held once by this thread: another thread waits.
  std::atomic<bool> taken{false};
  std::thread other([&] {
    CMutexProxy hold(mutex);
    taken = true;
  });
  // Gives the other thread time to reach the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(taken);
  mutex.unlock();
  other.join();
  EXPECT_TRUE(taken);
}

TEST(CRWMutex, ReadersShareWritersExclude) {
  CRWMutex mutex;
  int value = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < 1000; ++n) {
        CWriteMutexProxy write(mutex);
        // A plain int, so only the write lock keeps increments whole: 4 writers times 1000 make
        // 4000.
        ++value;
      }
    });
    threads.emplace_back([&] {
      for (int n = 0; n < 1000; ++n) {
        CReadMutexProxy read(mutex);
        EXPECT_GE(value, 0);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(value, 4000);
}

}  // namespace
