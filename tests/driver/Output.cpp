/*
 * Serialises whole lines to standard output under one mutex, which also guards the queue of
 * callback slots, so a wait can be met by a callback that came before it.
 */
#include "Output.h"

#include <algorithm>
#include <cstdio>

namespace palvo::driver {

Output& Output::Instance() {
  static Output* output = new Output;
  return *output;
}

void Output::Line(const std::string& line) {
  std::lock_guard lock(m_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Output::Callback(const std::string& slot, const std::string& line) {
  std::lock_guard lock(m_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  m_pending.push_back(slot);
  m_arrived.notify_all();
}

bool Output::Wait(const std::string& slot, std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  auto found = m_pending.end();
  const bool arrived = m_arrived.wait_for(lock, limit, [&] {
    found = std::find(m_pending.begin(), m_pending.end(), slot);
    return found != m_pending.end();
  });
  // The predicate's last run set found, and the lock is still held, so the iterator is valid for
  // the erase.
  if (!arrived) return false;
  m_pending.erase(found);
  return true;
}

}  // namespace palvo::driver
