#pragma once

// The module's one lock order, checked in debug and test builds:
//
//   1 the whiteboard map's read/write lock (CSkribo::m_WBObjLock)
//   2 the media-map lock of the runtime (LockMediaProxy, LockMediaProxyMap)
//   3 an object's page mutex (CWhiteBoardObj::m_pageMutex)
//   4 an object's proxy lock (CWhiteBoardObj::m_proxyMutex)
//   5 an object's download state (CWhiteBoardObj::m_docMutex)
//
// A thread takes a lock only when every lock it holds ranks lower; a lock is
// never taken twice by one thread. The active-whiteboard and key mutexes of
// CSkribo and its download queue's mutex are leaves: nothing is taken while one is held. Events are posted,
// never sent, so no bus handler runs under these locks.

#include "base/Assert.h"

namespace skribo {

enum class LockRank { kWBObjMap = 1, kMediaMap = 2, kPages = 3, kProxy = 4, kDocs = 5 };

#ifdef NDEBUG
class RankHold {
 public:
  explicit RankHold(LockRank) {}
};
#else
// Held for as long as the lock of its rank is held, declared just before it.
class RankHold {
 public:
  explicit RankHold(LockRank rank) : m_bit(1u << static_cast<unsigned>(rank)) {
    FUNDARA_ASSERT_MSG(Held() < m_bit, "Skribo takes its locks in rank order (LockRank.h)");
    Held() |= m_bit;
  }
  ~RankHold() { Held() &= ~m_bit; }
  RankHold(const RankHold&) = delete;
  RankHold& operator=(const RankHold&) = delete;

 private:
  static unsigned& Held() {
    thread_local unsigned held = 0;
    return held;
  }
  unsigned m_bit;
};
#endif

}  // namespace skribo
