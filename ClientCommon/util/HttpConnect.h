#pragma once

// The HTTP CONNECT exchange with an HTTP proxy, shared by the media
// connections' tunnel and the file module's HTTP transfers. Pure functions,
// any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace palvo::util {

// "CONNECT host:port HTTP/1.1", "Host:host", "Proxy-Connection: Keep-Alive",
// with a user also "Proxy-Authorization: Basic <base64 of user:password>",
// then the empty line. logged gets the same text with the credentials
// replaced by stars, the only form that may reach a log line.
std::string BuildHttpConnect(std::string_view host, int port, std::string_view user,
                             std::string_view password, std::string& logged);

// The status of an HTTP proxy's answer: the digits of the three characters
// that begin nine characters after the first "HTTP/"; 0 without them.
int ParseProxyStatus(std::string_view answer);

// An HTTP proxy's answer to CONNECT, read up to its empty line; bytes after
// it belong to the tunnel.
struct ProxyAnswer {
  int status = 0;  // 0 also for a head that did not end within kMaxProxyHead bytes
  std::string head;
  std::string rest;
};
// Don't wait for a proxy's head longer than this: it is a few hundred bytes.
inline constexpr std::size_t kMaxProxyHead = 16 * 1024;
// Appends data to buffer; true, with answer filled and buffer emptied, once
// the head is complete (or too long).
bool TakeProxyAnswer(std::string& buffer, std::string_view data, ProxyAnswer& answer);

}  // namespace palvo::util
