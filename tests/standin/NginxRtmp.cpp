/*
 * Runs a real nginx that accepts RTMP pushes and records them, with start and stop under the
 * test's control. The constructor only makes the folder; Start checks what is installed, writes
 * the configuration and launches the child, returning a text on failure. Stop and Kill end the
 * process but leave the folder, so recordings stay readable until the object is destroyed.
 */
#include "NginxRtmp.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace standin {

namespace {

// nginx starts in well under a second; this covers a loaded CI machine.
constexpr auto kRtmpStartLimit = std::chrono::seconds(20);
// A graceful stop closes the recordings at once; this only runs out when
// it cannot.
constexpr auto kRtmpStopLimit = std::chrono::seconds(10);

}  // namespace

bool NginxRtmp::Available() { return ::access(kProgram, X_OK) == 0 && ::access(kRtmpModule, R_OK) == 0; }

NginxRtmp::NginxRtmp(int fixedPort) : m_fixedPort(fixedPort) {
  std::string pattern = (std::filesystem::temp_directory_path() / "palvo-rtmp-XXXXXX").string();
  // A failure here leaves m_dir empty, and Start reports it.
  if (::mkdtemp(pattern.data())) m_dir = pattern;
}

NginxRtmp::~NginxRtmp() {
  Stop();
  std::error_code ignored;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
}

std::string NginxRtmp::Start() {
  if (m_dir.empty()) return "no temporary folder";
  if (::access(kProgram, X_OK) != 0) return std::string("nginx is not installed at ") + kProgram;
  if (::access(kRtmpModule, R_OK) != 0)
    return std::string("the nginx rtmp module is not installed at ") + kRtmpModule;
  const std::string conf = m_dir + "/nginx.conf";
  // Used for both the fixed and the free port, so the two differ only in how the port is chosen.
  const auto prepare = [&](int port) {
    std::ofstream out(conf);
    // With no daemon and no master process, the child's pid is the server itself, so the signals
    // in Stop and Kill reach the process that writes the recordings. The load_module line has to
    // come before the rtmp block, which nginx would not know otherwise.
    out << "daemon off;\n"
        << "master_process off;\n"
        << "pid " << m_dir << "/nginx.pid;\n"
        << "error_log " << m_dir << "/error.log info;\n"
        << "load_module " << kRtmpModule << ";\n";
    // As root the worker would switch to an account that cannot write here.
    if (::geteuid() == 0) out << "user root;\n";
    // record_unique off keeps a time stamp out of the file name, so RecordedFile can build it from
    // the stream name alone: stream "s" is recorded to s.flv in m_dir.
    out << "events { worker_connections 64; }\n"
        << "rtmp {\n"
        << "  server {\n"
        << "    listen 127.0.0.1:" << port << ";\n"
        << "    application live {\n"
        << "      live on;\n"
        << "      record all;\n"
        << "      record_path " << m_dir << ";\n"
        << "      record_unique off;\n"
        << "    }\n"
        << "  }\n"
        << "}\n";
    return std::vector<std::string>{kProgram, "-p", m_dir + "/", "-c", conf, "-e", m_dir + "/error.log"};
  };
  if (m_fixedPort != 0) {
    // Checked before the launch, because a server already listening there would answer in place of
    // this nginx, which could not bind the port.
    if (PortAccepts(m_fixedPort)) return "port " + std::to_string(m_fixedPort) + " is taken";
    m_port = m_fixedPort;
    m_child = StartOnPort(prepare, kRtmpStartLimit, m_port, m_dir + "/stderr.log");
  } else {
    m_child = StartOnFreePort(prepare, kRtmpStartLimit, m_port, m_dir + "/stderr.log");
  }
  if (!m_child) return "nginx does not listen: " + ErrorLog();
  return {};
}

// Does nothing harmful when called twice or before Start: without a living child it only drops the
// handle.
void NginxRtmp::Stop() {
  if (!m_child || !m_child->Alive()) {
    m_child.reset();
    return;
  }
  ::kill(m_child->Pid(), SIGQUIT);
  // SIGQUIT asks nginx to finish on its own, so its exit is polled every 10 ms up to the limit.
  // The steady clock keeps a change of system time from altering the wait.
  const auto deadline = std::chrono::steady_clock::now() + kRtmpStopLimit;
  while (m_child->Alive() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  m_child.reset();  // SIGTERM and SIGKILL for one that did not end
}

// SIGKILL cannot be handled, so nginx gets no chance to finish a recording. The signal goes out
// before the reset because the pid comes from m_child.
void NginxRtmp::Kill() {
  if (!m_child) return;
  ::kill(m_child->Pid(), SIGKILL);
  m_child.reset();
}

// The "live" part must match the application name in the configuration. The port is known only
// after Start.
std::string NginxRtmp::Url(const std::string& stream) const {
  return "rtmp://127.0.0.1:" + std::to_string(m_port) + "/live/" + stream;
}

std::string NginxRtmp::RecordedFile(const std::string& stream) const { return m_dir + "/" + stream + ".flv"; }

std::string NginxRtmp::ErrorLog() const {
  std::stringstream text;
  text << std::ifstream(m_dir + "/error.log").rdbuf() << std::ifstream(m_dir + "/stderr.log").rdbuf();
  return text.str();
}

}  // namespace standin
