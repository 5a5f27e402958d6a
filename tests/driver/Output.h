#pragma once

// palvo-driver's standard output: whole lines from any thread, and the
// callback lines kept until a wait command takes them.
//
// Any thread. The one instance is never destroyed: callbacks may still
// arrive on the core's threads while the process exits.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace palvo::driver {

class Output {
 public:
  static Output& Instance();

  // Writes one line and flushes it.
  void Line(const std::string& line);
  // Writes a callback's line and keeps it for Wait. slot: "<family>.<field>".
  void Callback(const std::string& slot, const std::string& line);
  // Takes the earliest kept callback line of the slot, waiting up to limit
  // for one to arrive; false on time-out.
  bool Wait(const std::string& slot, std::chrono::milliseconds limit);

 private:
  Output() = default;

  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::deque<std::string> m_pending;  // slots of the callback lines no wait took yet
};

}  // namespace palvo::driver
