#pragma once

// Real nginx as the HTTP file server of a test: its own configuration,
// logs and temporary folders in a fresh temporary folder, listening on a
// free 127.0.0.1 port, serving a folder at "/" with byte ranges, run in the
// foreground and stopped with the object.
//
//   standin::NginxProcess nginx({root, "location = /x { return 200; }"});
//   std::string url = nginx.Url("/files/a.bin");
//
// In the extra text "@PORT@" becomes nginx's own port and "@DIR@" its
// folder (for locations that hand a request on to another of its own).

#include <memory>
#include <string>

#include "ChildProcess.h"

namespace standin {

class NginxProcess {
 public:
  struct Options {
    std::string root;   // served at "/"
    std::string extra;  // more directives of the server block, such as location blocks
    std::string http;   // more directives of the http block, such as log formats
  };

  static constexpr const char* kProgram = "/usr/sbin/nginx";
  static bool Available();

  explicit NginxProcess(const Options& options);
  ~NginxProcess();
  NginxProcess(const NginxProcess&) = delete;
  NginxProcess& operator=(const NginxProcess&) = delete;

  // False when it did not come up (ErrorLog says why).
  bool Ready() const { return m_ready; }
  int Port() const { return m_port; }
  // Its own folder: configuration, logs, request bodies.
  const std::string& Dir() const { return m_dir; }
  std::string Url(const std::string& path) const;
  std::string ErrorLog() const;

 private:
  std::string m_dir;
  int m_port = 0;
  bool m_ready = false;
  std::unique_ptr<ChildProcess> m_child;
};

}  // namespace standin
