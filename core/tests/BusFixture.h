/*
 * Gives each bus test its own HubrixImpl and a log that handlers on pool workers can write while
 * the test thread waits. A handler calls Add, WaitFor wakes the test once enough calls are in, and
 * Calls and Threads hand out copies to compare. Waiting for the expected calls and then draining
 * the pools also shows that no extra call came.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HubrixImpl.h"
#include "hubrix/MessageIds.h"
#include "message.pb.h"
#include "util/ParamXml.h"

namespace hubrix::test {

// Records calls from any thread and lets a test wait for a number of them.
class Recorder {
 public:
  // Both vectors grow under one lock, so entry i of Threads belongs to entry i of Calls.
  void Add(std::string what) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(what));
    m_threads.push_back(std::this_thread::get_id());
    m_changed.notify_all();
  }
  // Counts from the recorder's start, not from the last wait: after 3 calls, WaitFor(5) needs two
  // more. False means the limit passed first.
  bool WaitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_calls.size() >= count; });
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard lock(m_mutex);
    return m_threads;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_calls;
  std::vector<std::thread::id> m_threads;
};

// A bus with the two standard pools, without modules.
class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_bus.CreateThreadPool(pool::kCore, 1));
    ASSERT_TRUE(m_bus.CreateThreadPool(pool::kGui, 1));
  }
  // Runs after the test body's locals are gone, so no handler may still be using them by then.
  void TearDown() override { m_bus.Uninit(); }

  // Lets every pool finish what it has queued so far.
  void Drain(std::initializer_list<int> pools = {0, 1}) {
    for (int index : pools) {
      Recorder done;
      struct Flag {
        Recorder* r;
        void Hit() { r->Add("drain"); }
      } flag{&done};
      int id = hubrix::msg::test::kFirstNumbered + index;
      m_bus.Register(id, MakeHandler<&Flag::Hit>(), &flag, "drain", index);
      // The marker queues behind earlier posts, so on a one-worker pool its run means they have
      // finished.
      m_bus.Post(id, "", false, 0);
      EXPECT_TRUE(done.WaitFor(1));
      m_bus.Unregister(id, MakeHandler<&Flag::Hit>(), &flag);
    }
  }

  static std::string Envelope(int business, int type, int mediaType = 0) {
    QuarvMessage m;
    m.set_etype(static_cast<EMESSAGETYPE>(type));
    // Zero leaves the field unset: Envelope(2, 2) carries no data operation, Envelope(2, 5, 3)
    // does.
    if (business) m.set_ebusinesstype(static_cast<EBUSINESSTYPE>(business));
    if (mediaType) {
      m.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_OPEN);
      m.mutable_mdataopermsg()->set_emediatype(static_cast<EMEDIATYPE>(mediaType));
    }
    return m.SerializeAsString();
  }

  HubrixImpl m_bus;
};

}  // namespace hubrix::test
