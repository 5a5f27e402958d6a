#pragma once

// Real nginx with the rtmp module as the live-push peer of a test: its own
// configuration, logs and recordings in a fresh temporary folder, listening
// on a free 127.0.0.1 port; its application "live" takes every stream
// ("live on") and records it to "<stream>.flv" in that folder, which its
// worker can write. One process, so that stopping or killing it ends the
// server. Stopped with the object.
//
//   standin::NginxRtmp nginx;
//   ASSERT_EQ(nginx.Start(), "");
//   push to nginx.Url("s"); nginx.Stop(); ffprobe nginx.RecordedFile("s")

#include <memory>
#include <string>

#include "ChildProcess.h"

namespace standin {

class NginxRtmp {
 public:
  static constexpr const char* kProgram = "/usr/sbin/nginx";
  static constexpr const char* kRtmpModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";
  static bool Available();

  // fixedPort 0 listens on a free port; another on that port (the server
  // recording's RTMP base has no port, so its tests need 1935).
  explicit NginxRtmp(int fixedPort = 0);
  ~NginxRtmp();
  NginxRtmp(const NginxRtmp&) = delete;
  NginxRtmp& operator=(const NginxRtmp&) = delete;

  // Empty when nginx runs and listens, else why not.
  std::string Start();
  // Graceful stop: nginx finishes its recordings.
  void Stop();
  // Abrupt end, as when the server goes away.
  void Kill();
  int Port() const { return m_port; }
  const std::string& Dir() const { return m_dir; }
  std::string Url(const std::string& stream) const;
  std::string RecordedFile(const std::string& stream) const;
  std::string ErrorLog() const;

 private:
  std::string m_dir;
  int m_fixedPort = 0;
  int m_port = 0;
  std::unique_ptr<ChildProcess> m_child;
};

}  // namespace standin
