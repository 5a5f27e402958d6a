#pragma once

// The end of the program when its X display goes (a desktop log-out, a
// dropped remote session, a killed X server). Left alone, Xlib's I/O error
// handler and Qt's check of its X connection both call exit(1): the orderly
// stop never runs (queued history, settings), and the statics' destructors
// run under the core's workers, where a worker stuck in a handler keeps the
// process, and the account's login lock, alive for good.
//
// Install puts one end in place of both: Palvo's own Xlib I/O error handler
// (set after Qt opened its connection, so it replaces Qt's) and, for the
// loss that Qt's connection notices first, a message handler in front of
// the one in place that knows Qt's notice of it. Whichever comes first, on
// whatever thread, runs the orderly stop given to Install on the GUI thread
// (at once there; from another thread it is handed over and that thread
// waits). The stop ends the process; should it not have done so kEndBound
// after the loss, the process ends regardless.
//
// GUI thread (Install); Lost from any thread.

#include <chrono>
#include <functional>

namespace quarv {

class TDisplayLoss {
 public:
  // The code the process ends with: the display went, no normal end (the
  // code Xlib's own end gives too).
  static constexpr int kExitCode = 1;
  // The stop's bounded wait for busy workers (2 s) and its writes, with room
  // to spare on a loaded machine; past it the process ends without them.
  static constexpr std::chrono::seconds kEndBound{10};

  // stop(exitCode) must end the process. Does nothing off the xcb platform.
  static void Install(std::function<void(int exitCode)> stop);

  // The display has gone (why: the route that saw it, for the log).
  [[noreturn]] static void Lost(const char* why);
};

}  // namespace quarv
