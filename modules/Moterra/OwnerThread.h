#pragma once

// The check behind a header's "// Pool 0.": the first thread that checks
// becomes the owner, and any other thread that checks later stops debug and
// test builds. Core pool 0 has one worker, so its handlers always pass;
// work that arrives elsewhere (a network thread, Tickora's pool) must post
// itself to pool 0 before it touches pool 0's state. Release builds check
// nothing.

#include <atomic>
#include <thread>

#include "base/Assert.h"

namespace moterra {

class OwnerThread {
 public:
  void Check() const {
#ifndef NDEBUG
    std::thread::id owner;
    const std::thread::id self = std::this_thread::get_id();
    if (!m_owner.compare_exchange_strong(owner, self)) {
      FUNDARA_ASSERT_MSG(owner == self, "pool 0's state touched off pool 0");
    }
#endif
  }

 private:
  mutable std::atomic<std::thread::id> m_owner{};
};

}  // namespace moterra
