#include "MediaStrategySupport.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "GlobalController.h"
#include "UserCmdSerializer.h"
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

}  // namespace

PeerStatus AskPeerStatus(CoreInterface* core, std::int64_t userId) {
  PeerStatus status;
  if (core == nullptr) return status;
  std::string serverId;
  bool online = false;
  GetContacterStatus(core, userId, serverId, online);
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

std::int32_t ServerIdOf(const std::string& text) { return LeadingNumber<std::int32_t>(text); }

std::int64_t NumberOf(const std::string& text) { return LeadingNumber<std::int64_t>(text); }

std::string ReadConfig(CoreInterface* core, const char* path, const char* attribute) {
  std::vector<char> buffer(kConfigBufferSize, '\0');
  ParamXml list;
  list.AddCString(path).AddCString(attribute).AddBytes(buffer.data(), kConfigBufferSize);
  core->Invoke(hubrix::msg::kGetProperty, list.ToString());
  buffer.back() = '\0';
  return std::string(buffer.data());
}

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
  CUserCmdSerializer::SetUserMediaAddresses(media, first, firstPort, second, secondPort);
}

std::int64_t DestinationOf(const MDataOperMessage& oper) {
  return oper.mdstusermediamsglist_size() > 0 ? oper.mdstusermediamsglist(0).nuserid() : 0;
}

void SetDestinationServer(MDataOperMessage& oper, std::int32_t serverId) {
  if (oper.mdstusermediamsglist_size() > 0) oper.mutable_mdstusermediamsglist(0)->set_nserverid(serverId);
}

void WriteAcceptorAddresses(CoreInterface* core, int addressId, std::int64_t ownId, MDataOperMessage& oper) {
  if (oper.mdstusermediamsglist_size() == 0) oper.add_mdstusermediamsglist()->set_nuserid(ownId);
  WriteOwnAddresses(core, addressId, *oper.mutable_mdstusermediamsglist(0));
}

std::optional<QuarvMessage> TakeWaitingInvite(std::map<std::int64_t, QuarvMessage>& invites,
                                              std::int64_t userId, const char* serverId) {
  const auto it = invites.find(userId);
  if (it == invites.end()) return std::nullopt;
  std::optional<QuarvMessage> invite(std::move(it->second));
  invites.erase(it);
  SetDestinationServer(*invite->mutable_mdataopermsg(), ServerIdOf(serverId ? serverId : ""));
  return invite;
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
  return LeadingNumber<std::int64_t>(std::string_view(mediaId).substr(0, colon));
}

std::string DevicePart(const std::string& mediaId) { return mediaId.substr(0, mediaId.find('#')); }

std::int64_t ReceiverOf(const std::string& mediaId) {
  const std::size_t hash = mediaId.rfind('#');
  if (hash == std::string::npos) return 0;
  return LeadingNumber<std::int64_t>(std::string_view(mediaId).substr(hash + 1));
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
    if (LeadingNumber<std::int64_t>(port) < 1 || LeadingNumber<std::int64_t>(port) > 65535) return false;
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
    if (extend.skey() == kSessionKey) return extend.svalue();
  return {};
}

void AddExtend(QuarvMessage& envelope, const std::string& key, const std::string& value) {
  CUserCmdSerializer::SetExtend(*envelope.mutable_mdataopermsg()->add_mextendlist(), key, value);
}

void SendIMData(CoreInterface* core, const std::string& bytes) {
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  core->Invoke(hubrix::msg::kSendIMMediaData, list.ToString());
}

}  // namespace parlix::media
