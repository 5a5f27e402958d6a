/*
 * Packs questions for the core into ParamXml lists, sends them through CoreInterface::Invoke and
 * puts the answers into protobuf fields. The address question passes pointers to local buffers, so
 * its answer must be in them when Invoke returns. The number readers end in LeadingNumber, which
 * makes malformed text 0 instead of an error. The invitation helpers edit the first addressee of a
 * data operation in place, and the caller keeps ownership of the messages and of the map of
 * waiting invitations.
 */
#include "MediaStrategySupport.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "GlobalController.h"
#include "UserCmdSerializer.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/MediaRules.h"
#include "util/ParamXml.h"
#include "util/SafeName.h"

namespace parlix::media {

namespace {

// Compares plain characters, so a negative char is simply no digit; std::isdigit would need a cast
// to unsigned char first.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

PeerStatus AskPeerStatus(CoreInterface* core, std::int64_t userId) {
  PeerStatus status;
  if (core == nullptr) return status;
  std::string serverId;
  bool online = false;
  GetContacterStatus(core, userId, serverId, online);
  status.online = online;
  // The id is read only for an online peer, so an offline one keeps serverId 0 whatever text came
  // back.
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

void WriteOwnAddresses(CoreInterface* core, int addressId, MUserMediaMessage& media) {
  if (core == nullptr) return;
  char first[kAddressBufferSize] = {};
  char second[kAddressBufferSize] = {};
  int firstPort = 0;
  int secondPort = 0;
  ParamXml list;
  list.AddPointer(first).AddPointer(&firstPort).AddPointer(second).AddPointer(&secondPort);
  core->Invoke(addressId, list.ToString());
  // An answer that fills all 256 bytes would leave no terminator, and the conversion to
  // std::string below would read past the buffer.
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
  // Index 0 must exist before it is taken below. An addressee already there keeps its own user id,
  // even if it differs from ownId.
  if (oper.mdstusermediamsglist_size() == 0) oper.add_mdstusermediamsglist()->set_nuserid(ownId);
  WriteOwnAddresses(core, addressId, *oper.mutable_mdstusermediamsglist(0));
}

std::optional<QuarvMessage> TakeWaitingInvite(std::map<std::int64_t, QuarvMessage>& invites,
                                              std::int64_t userId, const char* serverId) {
  const auto it = invites.find(userId);
  if (it == invites.end()) return std::nullopt;
  // The message is moved out before erase destroys its node, so one waiting invitation is handed
  // out at most once.
  std::optional<QuarvMessage> invite(std::move(it->second));
  invites.erase(it);
  SetDestinationServer(*invite->mutable_mdataopermsg(), ServerIdOf(serverId ? serverId : ""));
  return invite;
}

std::int64_t OwnerOf(const std::string& mediaId) {
  // LeadingNumber would accept a sign, so the first character is checked here: "42:cam#7" gives
  // 42, "-42:cam#7" gives 0.
  if (mediaId.empty() || !IsDigit(mediaId.front())) return 0;
  const std::size_t colon = mediaId.find(':');
  return LeadingNumber<std::int64_t>(std::string_view(mediaId).substr(0, colon));
}

std::string DevicePart(const std::string& mediaId) { return mediaId.substr(0, mediaId.find('#')); }

std::int64_t ReceiverOf(const std::string& mediaId) {
  // Searches from the end, while DevicePart stops at the first '#': "42:a#b#7" has receiver 7 and
  // device part "42:a".
  const std::size_t hash = mediaId.rfind('#');
  if (hash == std::string::npos) return 0;
  return LeadingNumber<std::int64_t>(std::string_view(mediaId).substr(hash + 1));
}

std::string AudioMediaID(std::int64_t a, std::int64_t b) { return palvo::util::MakeChatMediaID(0, a, b); }

std::string OfferedFileName(const std::string& localPath) {
  const std::size_t slash = localPath.rfind('/');
  return slash == std::string::npos ? localPath : localPath.substr(slash + 1);
}

std::optional<std::string> ReceivedFileName(const std::string& name) {
  return palvo::util::SafeLocalFileName(name);
}

std::string SessionOf(const QuarvMessage& envelope) {
  if (!envelope.has_mdataopermsg()) return {};
  // The first match wins. AddExtend appends without looking for the key, so a second session entry
  // would not be seen here.
  for (const MExtendMessage& extend : envelope.mdataopermsg().mextendlist())
    if (extend.skey() == kSessionKey) return extend.svalue();
  return {};
}

void AddExtend(QuarvMessage& envelope, const std::string& key, const std::string& value) {
  CUserCmdSerializer::SetExtend(*envelope.mutable_mdataopermsg()->add_mextendlist(), key, value);
}

void UnsolicitedAnswers::Ignore(const char* strategy, const MDataOperMessage& oper) {
  int suppressed = 0;
  // When the limiter refuses, nothing is written; this method only logs, and dropping the answer
  // is up to the caller.
  if (!m_log.Allow(suppressed)) return;
  PALVO_LOG(2, "%s ignored an answer to no invitation of ours: from %lld to %lld, media %s (%d more)",
            strategy, static_cast<long long>(DestinationOf(oper)),
            static_cast<long long>(oper.msrcusermediamsg().nuserid()),
            oper.smediaidlist_size() > 0 ? oper.smediaidlist(0).c_str() : "", suppressed);
}

void SendIMData(CoreInterface* core, const std::string& bytes) {
  ParamXml list;
  // Serialized protobuf may contain zero bytes, so the length goes along with the pointer.
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  core->Invoke(hubrix::msg::kSendIMMediaData, list.ToString());
}

}  // namespace parlix::media
