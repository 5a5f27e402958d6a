/*
 * Keeps a flag and a table of wakes under one mutex, so a watch either registers in time for Begin
 * to wake it or finds the end begun and runs its wake itself.
 */
#include "base/ProcessEnd.h"

#include <map>
#include <mutex>

namespace Fundara::processend {
namespace {

struct TEnd {
  std::mutex mutex;
  bool begun = false;
  int lastId = 0;
  std::map<int, std::function<void()>> wakes;
};

// Never destroyed: a module's worker may still watch while the process
// ends.
TEnd& End() {
  static TEnd* end = new TEnd;
  return *end;
}

}  // namespace

void Begin() {
  TEnd& end = End();
  std::lock_guard<std::mutex> hold(end.mutex);
  if (end.begun) return;
  end.begun = true;
  for (auto& [id, wake] : end.wakes) wake();
  end.wakes.clear();
}

bool Begun() {
  TEnd& end = End();
  std::lock_guard<std::mutex> hold(end.mutex);
  return end.begun;
}

TWatch::TWatch(std::function<void()> wake) {
  TEnd& end = End();
  std::unique_lock<std::mutex> hold(end.mutex);
  if (end.begun) {
    hold.unlock();
    wake();
    return;
  }
  // The first id is 1, so 0 stays free for unregistered watches.
  m_id = ++end.lastId;
  end.wakes.emplace(m_id, std::move(wake));
}

TWatch::~TWatch() {
  if (m_id == 0) return;
  TEnd& end = End();
  // Waits out a Begin that is still running wakes, so this wake is over before the destructor
  // returns.
  std::lock_guard<std::mutex> hold(end.mutex);
  end.wakes.erase(m_id);
}

}  // namespace Fundara::processend
