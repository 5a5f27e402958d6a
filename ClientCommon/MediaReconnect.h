#pragma once

// The delayed reconnects of one media controller: one timer for the whole
// controller (not a timer thread per failed connection), ticking once a
// second on its own thread while something waits, and running each due
// reconnect on the module's global worker pool.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TickSource.h"

namespace media {

// Seconds to wait before reopening a link whose connection closed right
// after it opened `flaps` times in a row: at once for the first, then 1, 2,
// 4, ... up to 30.
int ReconnectBackoffSeconds(int flaps);

class ReconnectScheduler {
 public:
  // What a due reconnect runs: the media ids and the server address they had.
  using Run = std::function<void(const std::vector<std::string>& mediaIds, const std::string& ip, int port)>;

  explicit ReconnectScheduler(Run run);
  // Stop().
  ~ReconnectScheduler();
  ReconnectScheduler(const ReconnectScheduler&) = delete;
  ReconnectScheduler& operator=(const ReconnectScheduler&) = delete;

  // Paces the timer (tests) and starts it; before the first Schedule. The
  // product's timer starts with the first Schedule and ticks once a second.
  void SetTickSource(std::shared_ptr<Fundara::TickSource> ticks);
  // Any thread. Runs run(mediaIds, ip, port) on the global worker after
  // `ticks` ticks (at least one), when wanted() says so at this moment;
  // wanted runs under the lock that Clear takes, so a Clear that follows a
  // change of what wanted reads never leaves a reconnect behind. Returns
  // whether it was scheduled.
  bool Schedule(int ticks, std::vector<std::string> mediaIds, std::string ip, int port,
                const std::function<bool()>& wanted);
  // Any thread. Drops every reconnect still waiting.
  void Clear();
  // Any thread. Drops what waits, stops the timer and returns once no run is
  // under way on another thread; nothing runs afterwards.
  void Stop();

 private:
  struct State;
  static void OnTick(std::shared_ptr<State> state, unsigned generation);

  std::shared_ptr<State> m_state;
};

}  // namespace media
