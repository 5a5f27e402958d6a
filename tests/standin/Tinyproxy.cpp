/*
 * The constructor hands StartOnFreePort a callback that writes the configuration for a given port
 * and returns the command line to run; the outcome shows in Ready() and Port(), and the destructor
 * undoes both process and folder.
 */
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
  // mkdtemp replaces the six X in place, hence the mutable string; on failure m_dir stays empty
  // and Ready() stays false.
  if (!::mkdtemp(pattern.data())) return;
  m_dir = pattern;
  const std::string conf = m_dir + "/tinyproxy.conf";
  m_child = StartOnFreePort(
      [&](int port) {
        std::ofstream out(conf);
        out << "Port " << port << "\n"
            << "Listen 127.0.0.1\n"
            << "Timeout 30\n"
            << "MaxClients 200\n"
            << "Allow 127.0.0.1\n"
            << "LogLevel Critical\n";
        if (!options.user.empty()) out << "BasicAuth " << options.user << " " << options.password << "\n";
        for (int allowed : options.connectPorts) out << "ConnectPort " << allowed << "\n";
        return std::vector<std::string>{kProgram, "-d", "-c", conf};
      },
      kStartLimit, m_port);
  m_ready = m_child != nullptr;
}

TinyproxyProcess::~TinyproxyProcess() {
  // Members outlive the destructor's body, so without this reset the folder would go before the
  // child object does.
  m_child.reset();
  std::error_code ignored;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
}

}  // namespace standin
