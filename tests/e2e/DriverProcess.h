#pragma once

// One palvo-driver process for end-to-end tests: its own data folder, its
// commands written to its standard input one line at a time, its output
// lines kept in arrival order for the test to wait on and inspect.
//
//   e2e::DriverProcess alice("alice");
//   alice.Command("ImLogin alice alice-pw 1 1 ui-a false");
//   auto login = alice.WaitPrefix("cb Im.OnImLogin ");
//
// One test thread uses an object.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace e2e {

class DriverProcess {
 public:
  // A patience that only runs out when something is broken: a minute, for a
  // sanitizer build on a busy machine.
  static constexpr std::chrono::milliseconds kPatience{60000};

  // A data folder of its own, removed at the end; with data, that folder,
  // kept (a GUI's data folder the driver prepares).
  explicit DriverProcess(const std::string& name, const std::filesystem::path& data = {});
  ~DriverProcess();
  DriverProcess(const DriverProcess&) = delete;
  DriverProcess& operator=(const DriverProcess&) = delete;

  // Whether the facade started ("init 1").
  bool Started();
  bool Command(const std::string& line);
  // The first line so far, or arriving within the limit, that pred accepts.
  std::optional<std::string> WaitLine(const std::function<bool(const std::string&)>& pred,
                                      std::chrono::milliseconds limit = kPatience);
  std::optional<std::string> WaitPrefix(const std::string& prefix,
                                        std::chrono::milliseconds limit = kPatience);
  // The n-th line (from 0) so far, or arriving within the limit, that
  // starts with prefix.
  std::optional<std::string> WaitNth(const std::string& prefix, int n,
                                     std::chrono::milliseconds limit = kPatience);
  // Every line so far (with those waiting in the pipe).
  const std::vector<std::string>& Lines();
  // The index of the first line at or after from that starts with prefix; -1 when none.
  int Find(const std::string& prefix, int from = 0);
  std::string Transcript();
  // "quit" and the end of its input; true when the process then ended by
  // itself with status 0.
  bool Quit();

 private:
  bool ReadMore(std::chrono::milliseconds limit);

  std::filesystem::path m_data;
  bool m_ownsData = true;
  std::unique_ptr<standin::ChildProcess> m_child;
  std::vector<std::string> m_lines;
};

// The fields of an output line, split at blanks outside quotes, with the
// quotes and the driver's escapes taken off.
std::vector<std::string> Fields(const std::string& line);

// Opens a video of the conference (type 1, a member's device; 4, a mixed
// video) in a new test view of the driver; the view's render surface, empty
// when none came.
std::string OpenConfVideo(DriverProcess& driver, const std::string& conference, int videoType,
                          const std::string& owner, const std::string& device, int view);
// The fields of the driver's "surface" line (the surface given in hex or
// decimal) once pred accepts them, asked
// again every 20 ms (a picture comes every 67 ms); nothing after the patience.
std::optional<std::vector<std::string>> SurfaceUntil(
    DriverProcess& driver, const std::string& surface,
    const std::function<bool(const std::vector<std::string>&)>& pred);

}  // namespace e2e
