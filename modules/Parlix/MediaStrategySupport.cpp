#include "MediaStrategySupport.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/SafeName.h"

namespace parlix::media {

namespace {

// Configuration values are read into buffers of this size.
constexpr int kConfigBufferSize = 256;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Leading decimal digits (with an optional sign) as strtoll would read them;
// 0 when there are none or they overflow.
std::int64_t LeadingNumber(std::string_view text) {
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  if (std::from_chars(begin, end, value).ec != std::errc()) return 0;
  return value;
}

std::string ReadConfig(CoreInterface* core, const char* path, const char* attribute) {
  std::vector<char> buffer(kConfigBufferSize, '\0');
  ParamXml list;
  list.AddCString(path).AddCString(attribute).AddBytes(buffer.data(), kConfigBufferSize);
  core->Invoke(hubrix::msg::kConfigGetProperty, list.ToString());
  buffer.back() = '\0';
  return std::string(buffer.data());
}

}  // namespace

PeerStatus AskPeerStatus(CoreInterface* core, std::int64_t userId) {
  PeerStatus status;
  if (core == nullptr) return status;
  std::string serverId;
  bool online = false;
  ParamXml list;
  list.AddLongLong(userId).AddPointer(&serverId).AddPointer(&online);
  core->Invoke(hubrix::msg::kGetContacterStatus, list.ToString());
  status.online = online;
  if (online) status.serverId = ServerIdOf(serverId);
  return status;
}

void Subscribe(CoreInterface* core, std::int64_t userId, bool on, const void* subscriber) {
  if (core == nullptr) return;
  ParamXml list;
  list.AddLongLong(userId).AddBool(on).AddPointer(subscriber);
  core->Invoke(hubrix::msg::kSubscribeContacterStatus, list.ToString());
}

std::int32_t ServerIdOf(const std::string& text) {
  const std::int64_t value = LeadingNumber(text);
  if (value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<std::int32_t>(value);
}

std::int64_t NumberOf(const std::string& text) { return LeadingNumber(text); }

void WriteOwnAddresses(CoreInterface* core, int addressId, MUserMediaMessage& media) {
  if (core == nullptr) return;
  char first[kAddressBufferSize] = {};
  char second[kAddressBufferSize] = {};
  int firstPort = 0;
  int secondPort = 0;
  ParamXml list;
  list.AddPointer(first).AddPointer(&firstPort).AddPointer(second).AddPointer(&secondPort);
  core->Invoke(addressId, list.ToString());
  first[kAddressBufferSize - 1] = '\0';
  second[kAddressBufferSize - 1] = '\0';
  const std::string firstIp(first);
  if (firstIp.empty()) return;
  MIpAddrMessage* router = media.mutable_mrouteripaddrmsg();
  router->set_sip(firstIp);
  router->set_nport(firstPort);
  router->set_eiptype(EIPTYPE_UDX);
  const std::string secondIp(second);
  if (secondIp.empty()) return;
  MIpAddrMessage* local = media.mutable_mlocalipaddrmsg();
  local->set_sip(secondIp);
  local->set_nport(secondPort);
  local->set_eiptype(EIPTYPE_UDX);
}

void HandOverConnectInfo(CoreInterface* core, int messageId, const std::string& mediaId,
                         std::unique_ptr<CONNECTIONINFO> info) {
  if (core == nullptr || info == nullptr) return;
  ParamXml list;
  list.AddString(mediaId).AddPointer(info.get());
  // The media module owns the record once its handler ran; -1 means none did.
  if (core->Invoke(messageId, list.ToString()) != -1) {
    (void)info.release();
  } else {
    PALVO_LOG_DETAIL("message %d: no media module took the channel of %s", messageId, mediaId.c_str());
  }
}

std::int64_t OwnerOf(const std::string& mediaId) {
  if (mediaId.empty() || !IsDigit(mediaId.front())) return 0;
  const std::size_t colon = mediaId.find(':');
  return LeadingNumber(std::string_view(mediaId).substr(0, colon));
}

std::string DevicePart(const std::string& mediaId) { return mediaId.substr(0, mediaId.find('#')); }

std::int64_t ReceiverOf(const std::string& mediaId) {
  const std::size_t hash = mediaId.rfind('#');
  if (hash == std::string::npos) return 0;
  return LeadingNumber(std::string_view(mediaId).substr(hash + 1));
}

std::string AudioMediaID(std::int64_t a, std::int64_t b) {
  return std::to_string(std::max(a, b)) + "_" + std::to_string(std::min(a, b));
}

std::string OfferedFileName(const std::string& localPath) {
  const std::size_t slash = localPath.rfind('/');
  return slash == std::string::npos ? localPath : localPath.substr(slash + 1);
}

std::optional<std::string> ReceivedFileName(const std::string& name) {
  return palvo::util::SafeLocalFileName(name);
}

bool IsAcceptedDownloadURL(std::string_view url, const std::vector<std::string>& allowedHosts) {
  for (const char c : url) {
    // No white space or control bytes anywhere: the GUI hands the text on.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return false;
  }
  std::string_view rest;
  if (url.size() > 7 && EqualsNoCase(url.substr(0, 7), "http://")) {
    rest = url.substr(7);
  } else if (url.size() > 8 && EqualsNoCase(url.substr(0, 8), "https://")) {
    rest = url.substr(8);
  } else {
    return false;
  }
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    port = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!port.empty() && port.front() != ':') return false;
  } else {
    const std::size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon);
      host = host.substr(0, colon);
    }
  }
  if (!port.empty()) {
    port.remove_prefix(1);
    if (port.empty() || port.size() > 5) return false;
    for (const char c : port)
      if (!IsDigit(c)) return false;
    if (LeadingNumber(port) < 1 || LeadingNumber(port) > 65535) return false;
  }
  if (host.empty()) return false;
  for (const std::string& allowed : allowedHosts)
    if (!allowed.empty() && EqualsNoCase(host, allowed)) return true;
  return false;
}

std::vector<std::string> ConfiguredFileHosts(CoreInterface* core) {
  std::vector<std::string> hosts;
  if (core == nullptr) return hosts;
  for (std::string host :
       {ReadConfig(core, "http/ip", nullptr), ReadConfig(core, "C2SProxy/ipv4", "value")}) {
    if (!host.empty()) hosts.push_back(std::move(host));
  }
  return hosts;
}

std::string SessionOf(const QuarvMessage& envelope) {
  if (!envelope.has_mdataopermsg()) return {};
  for (const MExtendMessage& extend : envelope.mdataopermsg().mextendlist())
    if (extend.skey() == "session") return extend.svalue();
  return {};
}

}  // namespace parlix::media
