/*
 * Answers the core's calls from memory: registrations, messages and pool requests go into vectors
 * under one mutex, and no handler is ever run. Invoke, Post and Dispatch all end in Record, which
 * also wakes WaitFor, while the three register calls end in RegisterEx. A test passes the object
 * to the code under test and then reads back copies of the vectors.
 */
#pragma once

// A CoreInterface that records what a module asks of the core, for tests of
// code that registers, invokes and posts. Any thread.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hubrix/CoreInterface.h"

namespace fundara_test {

class FakeCore : public CoreInterface {
 public:
  // Holds the arguments of one accepted registration. Register and RegisterFiltered fill the
  // fields they have no argument for with 0. The context is kept as a bare pointer and is not
  // owned.
  struct Registration {
    int msgId;
    int filter;
    int envelopeType;
    int dataOperType;
    hubrix::Handler handler;
    void* context;
    std::string name;
    int poolIndex;
  };
  // Invoke leaves posted false and the pool fields at their defaults; Post and Dispatch set posted
  // and fill both.
  struct Message {
    int msgId;
    std::string params;
    bool posted;
    bool forcePool = false;  // posts: forced onto poolIndex
    int poolIndex = -1;
  };

  std::vector<Registration> Registrations() {
    // The lock covers the copy, so the caller can walk the result while other threads go on
    // registering.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_registrations;
  }
  std::vector<Message> Messages() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
  }
  // True once done(messages) holds, rechecked at each new message; false
  // after the limit. For what other threads post.
  bool WaitFor(const std::function<bool(const std::vector<Message>&)>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate runs with m_mutex held, so done must look only at the vector it is given;
    // calling Messages or Received from it would lock the same mutex twice. It is tested before
    // the first wait, so messages already recorded count.
    return m_recorded.wait_for(lock, limit, [&] { return done(m_messages); });
  }
  bool Received(int msgId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_messages.begin(), m_messages.end(),
                       [&](const Message& m) { return m.msgId == msgId; });
  }

  bool Init() override { return true; }
  void Uninit() override {}

  int Invoke(int msgId, const std::string& params) override { return Invoke(msgId, params.c_str()); }
  int Invoke(int msgId, const char* params) override {
    Record(msgId, params, false);
    // Zero is returned whatever the id, since no handler runs that could supply another result.
    return 0;
  }

  bool CreateThreadPool(int index, int workers) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the request is noted and no thread starts. Asking twice for the same index leaves two
    // entries.
    m_pools.emplace_back(index, workers);
    return true;
  }
  // The (index, workers) of every pool asked for.
  std::vector<std::pair<int, int>> Pools() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pools;
  }
  bool DeleteThreadPool(int) override { return true; }

  // The work folder GetWorkDir answers: empty unless a test sets it.
  std::string workDir;
  std::string GetWorkDir() override { return workDir; }

  void Post(int msgId, const std::string& params, bool forcePool, int poolIndex) override {
    Post(msgId, params.c_str(), forcePool, poolIndex);
  }
  void Post(int msgId, const char* params, bool forcePool, int poolIndex) override {
    Dispatch(msgId, 0, params, forcePool, poolIndex);
  }
  // The second argument is dropped, so a Dispatch leaves the same kind of record as a Post.
  void Dispatch(int msgId, int, const char* params, bool forcePool, int poolIndex) override {
    Record(msgId, params, true, forcePool, poolIndex);
  }

  int Register(int msgId, hubrix::Handler handler, void* context, const char* name, int poolIndex) override {
    return RegisterEx(msgId, 0, 0, 0, handler, context, name, poolIndex);
  }
  void Unregister(int msgId, hubrix::Handler handler, void* context) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_registrations, [&](const Registration& r) {
      // Id, handler and context together identify a registration; name, filter and pool play no
      // part, so a caller need not repeat them.
      return r.msgId == msgId && r.handler == handler && r.context == context;
    });
  }
  int RegisterFiltered(int msgId, int filter, hubrix::Handler handler, void* context, const char* name,
                       int poolIndex) override {
    return RegisterEx(msgId, filter, 0, 0, handler, context, name, poolIndex);
  }
  int RegisterEx(int msgId, int filter, int envelopeType, int dataOperType, hubrix::Handler handler,
                 void* context, const char* name, int poolIndex) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Registration& r : m_registrations) {
      // A repeat is ignored but still returns 0. Registering the same handler and context for an
      // id on pool 0 and then on pool 1 leaves one entry, with pool 0.
      if (r.msgId == msgId && r.handler == handler && r.context == context) return 0;
    }
    // A null name is stored as "", because a std::string cannot be built from a null pointer.
    m_registrations.push_back(Registration{msgId, filter, envelopeType, dataOperType, handler, context,
                                           name ? name : "", poolIndex});
    return 0;
  }

 private:
  void Record(int msgId, const char* params, bool posted, bool forcePool = false, int poolIndex = -1) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The text is copied, so the caller's buffer may go away after the call. Null is recorded as
    // "".
    m_messages.push_back(Message{msgId, params ? params : "", posted, forcePool, poolIndex});
    // Waiters may have different conditions, so all of them are woken to recheck.
    m_recorded.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_recorded;
  std::vector<Registration> m_registrations;
  std::vector<Message> m_messages;
  std::vector<std::pair<int, int>> m_pools;
};

}  // namespace fundara_test
