/*
 * Runs a real nginx for the life of one object. The constructor makes a temporary folder and hands
 * StartOnFreePort a callback that writes the configuration for a given port and returns the
 * command line. A failure leaves m_ready false rather than throwing, so callers check Ready()
 * before using Url().
 */
#include "Nginx.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace standin {

namespace {

// nginx starts in milliseconds; this only runs out when it cannot.
constexpr auto kNginxStartLimit = std::chrono::seconds(20);

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the marker is not
  // expanded again: "a" to "aa" turns "aba" into "aabaa" and ends.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

bool NginxProcess::Available() { return ::access(kProgram, X_OK) == 0; }

NginxProcess::NginxProcess(const Options& options) {
  std::string pattern = (std::filesystem::temp_directory_path() / "palvo-nginx-XXXXXX").string();
  // mkdtemp fills in the X characters in place. If it fails, m_dir stays empty, which tells the
  // destructor there is nothing to remove.
  if (!::mkdtemp(pattern.data())) return;
  m_dir = pattern;
  const std::string conf = m_dir + "/nginx.conf";
  m_child = StartOnFreePort(
      [&](int port) {
        // The file is rewritten in full for the port passed in, and is flushed and closed when the
        // callback returns, before nginx reads it.
        std::ofstream out(conf);
        out << "daemon off;\n"
            << "master_process off;\n"
            << "worker_processes 1;\n"
            << "pid " << m_dir << "/nginx.pid;\n"
            << "error_log " << m_dir << "/error.log info;\n"
            << "events { worker_connections 256; }\n"
            << "http {\n"
            << "  access_log " << m_dir << "/access.log;\n"
            << "  client_body_temp_path " << m_dir << "/body;\n"
            << "  proxy_temp_path " << m_dir << "/proxy;\n"
            << "  fastcgi_temp_path " << m_dir << "/fastcgi;\n"
            << "  uwsgi_temp_path " << m_dir << "/uwsgi;\n"
            << "  scgi_temp_path " << m_dir << "/scgi;\n"
            << "  default_type application/octet-stream;\n"
            << ReplaceAll(options.http, "@DIR@", m_dir) << "\n"
            << "  server {\n"
            << "    listen 127.0.0.1:" << port << ";\n"
            << "    root " << options.root << ";\n"
            << ReplaceAll(ReplaceAll(options.extra, "@PORT@", std::to_string(port)), "@DIR@", m_dir) << "\n"
            << "  }\n"
            << "}\n";
        // The -e option covers messages nginx logs before it has read error_log from the
        // configuration.
        return std::vector<std::string>{kProgram, "-c", conf, "-p", m_dir + "/", "-e", m_dir + "/error.log"};
      },
      kNginxStartLimit, m_port, m_dir + "/stderr.log");
  m_ready = m_child != nullptr;
}

NginxProcess::~NginxProcess() {
  // nginx must end before its folder goes, since it still has logs open there and could create
  // files during the removal.
  m_child.reset();
  std::error_code ignored;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
}

std::string NginxProcess::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string NginxProcess::ErrorLog() const {
  std::stringstream text;
  text << std::ifstream(m_dir + "/error.log").rdbuf() << std::ifstream(m_dir + "/stderr.log").rdbuf();
  return text.str();
}

}  // namespace standin
