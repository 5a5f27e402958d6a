/*
 * Opens, tunnels and closes the one connection under a transfer. OpenLink picks the proxy or the
 * server and takes the reference that keeps the transfer alive; CloseLink passes that reference on
 * to the connection's close callback.
 */
#include "HttpLink.h"

#include <utility>

#include "palvo/Log.h"
#include "util/HttpConnect.h"

void CHttpLink::SetProxy(const Proxy& proxy) { m_proxy = proxy; }

std::string CHttpLink::HostHeader(const std::string& url) {
  const std::size_t scheme = url.find("//");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 2;
  const std::size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void CHttpLink::OpenLink(std::shared_ptr<void> self, const std::string& host, int port) {
  m_self = std::move(self);
  m_handle = ViaProxy() ? OpenConnection(m_proxy.ip, m_proxy.port) : OpenConnection(host, port);
}

void CHttpLink::SendConnect(const std::string& host, int port) {
  std::string logged;
  const std::string request =
      palvo::util::BuildHttpConnect(host, port, m_proxy.user, m_proxy.password, logged);
  PALVO_LOG_DETAIL("CMediaController::sendHttpConnect --%s", logged.c_str());
  m_handle->Send(request.data(), static_cast<int>(request.size()), 0);
}

void CHttpLink::CloseLink() {
  // Clearing m_handle below makes a repeated close do nothing.
  if (!m_handle) return;
  // The last reference goes once no event of the connection runs.
  m_handle->Close([self = std::move(m_self)] {});
  m_handle = nullptr;
}

IOHandle* CHttpLink::OpenConnection(const std::string& ip, int port) {
  return OpenClientIOService(IO_SERVICE_TCP, "", 0, ip.c_str(), port, this);
}
