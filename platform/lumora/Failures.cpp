/*
 * Keeps a process-wide count of armed failures by operation name. FailNextCall adds one;
 * ConsumeFailure takes one away and tells its caller to fail. The total equals the sum of the
 * counts, and both change under the same mutex.
 */
#include "Failures.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "lumora/LumoraTestHooks.h"

namespace lumora {

namespace {

struct Armed {
  std::mutex mutex;  // guards counts
  std::map<std::string, int> counts;
  // Whether any is armed: most calls look only at this.
  std::atomic<int> total{0};
};

Armed& Failures() {
  // Allocated once and not freed, so it can still be used while other statics are destroyed at
  // exit.
  static Armed* armed = new Armed;
  return *armed;
}

}  // namespace

bool ConsumeFailure(const char* operation) {
  Armed& armed = Failures();
  if (armed.total.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard<std::mutex> lock(armed.mutex);
  const auto it = armed.counts.find(operation);
  if (it == armed.counts.end()) return false;
  if (--it->second == 0) armed.counts.erase(it);
  --armed.total;
  return true;
}

namespace testhooks {

void FailNextCall(const std::string& operation) {
  Armed& armed = Failures();
  std::lock_guard<std::mutex> lock(armed.mutex);
  ++armed.counts[operation];
  ++armed.total;
}

void ClearFailures() {
  Armed& armed = Failures();
  std::lock_guard<std::mutex> lock(armed.mutex);
  armed.counts.clear();
  armed.total = 0;
}

}  // namespace testhooks
}  // namespace lumora
