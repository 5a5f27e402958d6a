#pragma once

// The test side of the loopback stand-in: starts its own PalvoStandin
// (from $PALVO_BIN_DIR) on free ports and talks to its control port.
//
//   standin::StandinProcess server({"media"});
//   int port = server.Port("media");
//   server.Command({{"cmd", "close_all"}, {"role", "media"}});

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Json.h"

namespace standin {

struct ReceivedFrame {
  int kind;
  std::size_t size;
  std::string fingerprint;
  std::string data;  // only up to 64 KiB
};

struct ConnectionInfo {
  int id;
  std::string role;
  bool open;
  int peerPort;
  std::size_t frames;
  std::size_t held;     // frames kept back by hold_ms, not yet handled
  std::int64_t userId;  // the user the role has learnt the connection belongs to
  int state;            // the role's state of the connection (the role's header says)
};

class StandinProcess {
 public:
  // extraArgs follow the roles on the command line ("--dataset", file).
  explicit StandinProcess(const std::vector<std::string>& roles = {"media"},
                          const std::vector<std::string>& extraArgs = {});
  ~StandinProcess();
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  // False when the program did not start or print its ports.
  bool Ready() const { return m_control >= 0; }
  int Port(const std::string& role) const;
  // The program's process (a test may kill it to lose the server).
  pid_t Pid() const;

  // One request, one answer; {"ok":false,"error":...} when the line failed.
  json::Value Command(const json::Object& request);

  std::vector<ConnectionInfo> Connections(const std::string& role = {});
  std::vector<ReceivedFrame> Received(int id);
  std::string ReceivedRaw(int id);
  std::vector<std::string> MediaIds(int id);
  // Polls until pred(Connections(role)) holds; false after the patience.
  template <typename Pred>
  bool WaitConnections(const std::string& role, Pred pred);

 private:
  bool WaitFor(const std::function<bool()>& pred);

  std::unique_ptr<ChildProcess> m_child;
  json::Value m_ports;
  int m_control = -1;
  std::string m_pending;
};

template <typename Pred>
bool StandinProcess::WaitConnections(const std::string& role, Pred pred) {
  return WaitFor([&] { return pred(Connections(role)); });
}

// Where the build put the programs: $PALVO_BIN_DIR, else the folder of the
// running program.
std::string BinDir();

}  // namespace standin
