#pragma once

// A recording stand-in for libHubrix.so, placed beside a copy of the facade
// in place of the real core: it keeps every call exactly as the facade made
// it (message id, parameter text, null or not, post filter) and answers sends
// from a queue. The test reaches it through the exported FakeHubrixInstance.
//
// Any thread; every member function takes the lock.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hubrix/BusHandler.h"

namespace facadex::test {

struct CoreCall {
  bool posted = false;  // PostCoreMessage, else SendCoreMessage
  int msgId = 0;
  std::optional<std::string> text;  // nullopt: a null parameter text
  int postFilter = 0;
};

struct CoreRegistration {
  int msgId = 0;
  hubrix::Handler handler;
  std::string name;
  void* context = nullptr;
};

struct CoreAnswer {
  int result = -1;
  // Written into the send's "bytes" item, cut to its size with a terminating zero.
  std::string fill;
};

class FakeHubrix {
 public:
  void SetInitResult(int result) {
    std::lock_guard lock(m_mutex);
    m_initResult = result;
  }
  std::optional<std::string> InitDir() {
    std::lock_guard lock(m_mutex);
    return m_initDir;
  }
  void QueueAnswer(CoreAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(std::move(answer));
  }
  std::vector<CoreCall> TakeCalls() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_calls, {});
  }
  std::vector<CoreRegistration> TakeRegistrations() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_registrations, {});
  }

  // The exports' side.
  int Init(const char* dir) {
    std::lock_guard lock(m_mutex);
    m_initDir = dir ? std::optional<std::string>(dir) : std::nullopt;
    return m_initResult;
  }
  void Record(CoreCall call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
  }
  void Record(CoreRegistration registration) {
    std::lock_guard lock(m_mutex);
    m_registrations.push_back(std::move(registration));
  }
  void CountStop() {
    std::lock_guard lock(m_mutex);
    ++m_stops;
  }
  int Stops() {
    std::lock_guard lock(m_mutex);
    return m_stops;
  }
  CoreAnswer NextAnswer() {
    std::lock_guard lock(m_mutex);
    if (m_answers.empty()) return {};
    CoreAnswer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
  }

 private:
  std::mutex m_mutex;
  int m_initResult = 0;
  std::optional<std::string> m_initDir;
  int m_stops = 0;
  std::deque<CoreAnswer> m_answers;
  std::vector<CoreCall> m_calls;
  std::vector<CoreRegistration> m_registrations;
};

}  // namespace facadex::test

extern "C" __attribute__((visibility("default"))) facadex::test::FakeHubrix* FakeHubrixInstance();
