#pragma once

// Real tinyproxy as the HTTP CONNECT proxy of a test: its own configuration
// in a fresh temporary folder, listening on a free 127.0.0.1 port, run in the
// foreground (-d) and stopped with the object.

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace standin {

class TinyproxyProcess {
 public:
  struct Options {
    std::string user = "user";  // empty: no authorisation asked
    std::string password = "pass";
    std::vector<int> connectPorts;  // the only ports CONNECT may reach (empty: any)
  };

  static constexpr const char* kProgram = "/usr/bin/tinyproxy";
  static bool Available();

  explicit TinyproxyProcess(const Options& options);
  ~TinyproxyProcess();
  TinyproxyProcess(const TinyproxyProcess&) = delete;
  TinyproxyProcess& operator=(const TinyproxyProcess&) = delete;

  // False when it did not come up.
  bool Ready() const { return m_ready; }
  int Port() const { return m_port; }

 private:
  std::string m_dir;
  int m_port = 0;
  bool m_ready = false;
  std::unique_ptr<ChildProcess> m_child;
};

}  // namespace standin
