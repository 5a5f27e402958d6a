#include "Tinyproxy.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace standin {

namespace {
// Tinyproxy starts in milliseconds; this only runs out when it cannot.
constexpr auto kStartLimit = std::chrono::seconds(10);
}  // namespace

bool TinyproxyProcess::Available() { return ::access(kProgram, X_OK) == 0; }

TinyproxyProcess::TinyproxyProcess(const Options& options) {
  std::string pattern = (std::filesystem::temp_directory_path() / "palvo-tinyproxy-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return;
  m_dir = pattern;
  // Another process may take the port between here and tinyproxy's bind;
  // a few tries make that harmless.
  for (int attempt = 0; attempt < 5 && !m_ready; ++attempt) {
    m_port = FreeLoopbackPort();
    const std::string conf = m_dir + "/tinyproxy.conf";
    {
      std::ofstream out(conf);
      out << "Port " << m_port << "\n"
          << "Listen 127.0.0.1\n"
          << "Timeout 30\n"
          << "MaxClients 200\n"
          << "Allow 127.0.0.1\n"
          << "LogLevel Critical\n";
      if (!options.user.empty()) out << "BasicAuth " << options.user << " " << options.password << "\n";
      for (int port : options.connectPorts) out << "ConnectPort " << port << "\n";
    }
    m_child = std::make_unique<ChildProcess>(std::vector<std::string>{kProgram, "-d", "-c", conf}, false);
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (m_child->Alive() && std::chrono::steady_clock::now() < deadline) {
      if (PortAccepts(m_port)) {
        m_ready = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!m_ready) m_child.reset();
  }
}

TinyproxyProcess::~TinyproxyProcess() {
  m_child.reset();
  std::error_code ignored;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
}

}  // namespace standin
