/*
 * Builds the CONNECT request for an HTTP proxy and collects the proxy's answer. TakeProxyAnswer is
 * called with each piece of received data and keeps it in the caller's buffer until the empty line
 * arrives, then splits head from tunnel bytes and has ParseProxyStatus read the status.
 */
#include "util/HttpConnect.h"

#include "util/Base64.h"

namespace palvo::util {

std::string BuildHttpConnect(std::string_view host, int port, std::string_view user,
                             std::string_view password, std::string& logged) {
  std::string request = "CONNECT " + std::string(host) + ":" + std::to_string(port) + " HTTP/1.1";
  request += "\r\nHost:" + std::string(host);
  request += "\r\nProxy-Connection: Keep-Alive";
  // Copied before the credentials are added, so the log text never contains them.
  logged = request;
  if (!user.empty()) {
    const std::string credentials = Base64Encode(std::string(user) + ":" + std::string(password));
    request += "\r\nProxy-Authorization: Basic " + credentials;
    logged += "\r\nProxy-Authorization: Basic " + std::string(credentials.size(), '*');
  }
  request += "\r\n\r\n";
  logged += "\r\n\r\n";
  return request;
}

int ParseProxyStatus(std::string_view answer) {
  const std::size_t start = answer.find("HTTP/");
  // "HTTP/1.1 200" is 12 characters long and its status starts at offset 9; anything shorter gives
  // 0.
  if (start == std::string_view::npos || answer.size() < start + 12) return 0;
  int status = 0;
  for (char c : answer.substr(start + 9, 3)) {
    if (c < '0' || c > '9') break;
    status = status * 10 + (c - '0');
  }
  return status;
}

bool TakeProxyAnswer(std::string& buffer, std::string_view data, ProxyAnswer& answer) {
  buffer.append(data);
  const std::size_t end = buffer.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (buffer.size() <= kMaxProxyHead) return false;
    // Too long without an empty line: everything goes into head, rest stays empty.
    answer = ProxyAnswer{0, std::move(buffer), {}};
    buffer.clear();
    return true;
  }
  answer.head = buffer.substr(0, end + 4);
  answer.rest = buffer.substr(end + 4);
  answer.status = ParseProxyStatus(answer.head);
  buffer.clear();
  return true;
}

}  // namespace palvo::util
