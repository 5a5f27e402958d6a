/*
 * Carries the GUI's chat texts to the chat module and makes sure a conversation's channel has been
 * asked for before its first text goes out. A text passes from SendTextMessage to
 * vSendChatMessage, which derives the media id, opens the channel if the id is not yet listed and
 * invites a one-to-one peer who is online. OnRecvMessage is the other end of that invitation and
 * opens the same channel on the invited side. Both paths share m_ChatMediaIDList, so a channel is
 * requested once until a disconnect empties the list.
 */
#include "ChatIMStrategy.h"

#include <algorithm>

#include "MediaStrategySupport.h"
#include "UserCmdSerializer.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/MediaRules.h"
#include "util/ParamXml.h"

namespace {

namespace ms = parlix::media;
using palvo::util::MakeChatMediaID;

}  // namespace

CChatIMStrategy::CChatIMStrategy() = default;

CChatIMStrategy::~CChatIMStrategy() = default;

void CChatIMStrategy::RegisterMessages(CoreInterface* core) {
  using hubrix::MakeHandler;
  // Comes first because the registration below is made on m_pCore, which belongs to the base
  // class.
  CGlobalController::Initialize(core);
  const Fundara::HandlerEntry rows[] = {
      {hubrix::msg::kChatSendTextMessage, MakeHandler<&CChatIMStrategy::SendTextMessage>(hubrix::pool::kCore),
       "CChatIMStrategy::SendTextMessage", hubrix::pool::kCore},
      {hubrix::msg::kNotifyIMUserStatus,
       MakeHandler<&CChatIMStrategy::NotifyIMUserStatus>(hubrix::pool::kCore),
       "CChatIMStrategy::NotifyIMUserStatus", hubrix::pool::kCore},
  };
  m_handlers.Register(m_pCore, this, rows);
  m_bRegistered = true;
}

void CChatIMStrategy::UnregisterMessages() {
  // Without a registration there is nothing to undo, so a second call returns here. The handlers
  // are withdrawn before the base is uninitialised, the reverse of RegisterMessages.
  if (!m_bRegistered) return;
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
  m_bRegistered = false;
}

int CChatIMStrategy::SendTextMessage(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nToUserID,
                                     const char* szTextID, hubrix::Bytes text) {
  // Conference chats are the conference module's.
  if (nGroupType == parlix::chat::kConfGroupType) return 0;
  // An empty text may come with a null pointer and is still sent; a size of 5 with a null pointer,
  // or any negative size, is dropped.
  if (text.size < 0 || (text.size > 0 && text.data == nullptr)) return 0;
  vSendChatMessage(nGroupType, parlix::chat::kTextDataType, nGroupID, nToUserID, szTextID ? szTextID : "",
                   text.data, text.size);
  return 0;
}

void CChatIMStrategy::vSendChatMessage(std::int32_t groupType, std::int32_t dataType, std::int64_t groupId,
                                       std::int64_t peer, const std::string& seqId, const std::uint8_t* text,
                                       std::int32_t length) {
  PALVO_LOG_DETAIL(
      "UI-->CLIENT CChatIMStrategy::vSendChatMessage nGroupID = %lld nDstUserID = %lld sSeqID = %s, "
      "nLen = %d",
      static_cast<long long>(groupId), static_cast<long long>(peer), seqId.c_str(), length);
  bool online = false;
  std::string serverId;
  // Only a one-to-one text has a peer to watch. For a group text online stays false, so no
  // invitation is sent further down.
  if (groupId == 0 && groupType == 0) {
    Subscribe(peer);
    GetContacterStatus(m_pCore, peer, serverId, online);
  }
  const std::int64_t ownId = GetUserID();
  const std::string mediaId = MakeChatMediaID(groupId, ownId, peer);
  const bool listed = IsListed(mediaId);
  PALVO_LOG_DETAIL("__bChatMediaIDIsExist %d bOnline=%d,MediaID=%s", listed ? 1 : 0, online ? 1 : 0,
                   mediaId.c_str());
  // Without a login the id is not listed, so the next text after the login tries the channel
  // again. The text itself is posted below in either case.
  if (!listed && IsLoggedIn()) {
    m_ChatMediaIDList.push_back(mediaId);
    OpenChatChannel(mediaId);
    // A peer who is offline now is invited by NotifyIMUserStatus once the subscription made above
    // reports them online.
    if (online) SendChatInvite(peer, serverId);
  }
  ParamXml list;
  list.AddInt(groupType)
      .AddLongLong(groupId)
      .AddInt(dataType)
      .AddString(mediaId)
      .AddLongLong(ownId)
      .AddLongLong(peer)
      .AddString(seqId)
      .AddBytes(text, length);
  m_pCore->Post(hubrix::msg::kSendChatData, list.ToString(), false, ms::kUnforcedPool);
}

void CChatIMStrategy::OpenChatChannels(const std::vector<std::string>& mediaIds) {
  // The address is read once, so all channels of one call are requested on the same chat server.
  std::string ip;
  int port = 0;
  GetMediaServerAddr(parlix::chat::kMediaType, ip, port);
  for (const std::string& mediaId : mediaIds) {
    ParamXml list;
    list.AddString(mediaId).AddString(ip).AddInt(port);
    m_pCore->Invoke(hubrix::msg::kCreateChatChannel, list.ToString());
  }
}

void CChatIMStrategy::OpenChatChannel(const std::string& mediaId) { OpenChatChannels({mediaId}); }

// Builds the media id with group id 0, the id vSendChatMessage uses for the same two users, so
// both ends meet on one channel.
void CChatIMStrategy::SendChatInvite(std::int64_t peer, const std::string& serverId) {
  const std::int64_t ownId = GetUserID();
  QuarvMessage envelope;
  CUserCmdSerializer::BuildInviteDataOper(MakeChatMediaID(0, ownId, peer), envelope, EMEDIATYPE_CHAT, ownId,
                                          GetServerID(), peer, ms::ScannedNumber<std::int32_t>(serverId), 0,
                                          BT_IM);
  PostQuarvMessage(envelope, m_pCore);
}

int CChatIMStrategy::NotifyIMUserStatus(std::int64_t nUserID, std::int32_t nStatus, const char* sServerID,
                                        void* subscriber) {
  // Other strategies handle this message too. The pointer handed over in Subscribe comes back here
  // and tells whose subscription the event answers.
  if (subscriber != this) return 0;
  PALVO_LOG_DETAIL("CChatIMStrategy::NotifyIMUserStatus nUserID = %lld nStatus = %d",
                   static_cast<long long>(nUserID), nStatus);
  // The peer came online: it may not have the channel yet.
  if (nStatus != 0) SendChatInvite(nUserID, sServerID ? sServerID : "");
  return 0;
}

void CChatIMStrategy::OnRecvMessage(const QuarvMessage& envelope) {
  if (envelope.etype() != EMESSAGETYPE_DATAOPER || !envelope.has_mdataopermsg()) return;
  const MDataOperMessage& oper = envelope.mdataopermsg();
  if (oper.emediatype() != EMEDIATYPE_CHAT || oper.smediaidlist_size() == 0) return;
  const std::int64_t sender = oper.msrcusermediamsg().nuserid();
  // Only the channel of the two of us: a peer must not make this client
  // join channels of its choosing.
  const std::string mediaId = MakeChatMediaID(0, GetUserID(), sender);
  // Only the first media id is compared, with one built here from the two user ids. With own id 5
  // and sender 7, nothing but MakeChatMediaID(0, 5, 7) passes; a zero id on either side is refused
  // even if the strings match.
  if (sender == 0 || GetUserID() == 0 || oper.smediaidlist(0) != mediaId) {
    PALVO_LOG_DETAIL("CChatIMStrategy::OnRecvMessage ignored an invitation of %lld for %s",
                     static_cast<long long>(sender), oper.smediaidlist(0).c_str());
    return;
  }
  const bool listed = IsListed(mediaId);
  PALVO_LOG_DETAIL("OnRecvMessage::__bChatMediaIDIsExist %d", listed ? 1 : 0);
  if (listed) return;
  m_ChatMediaIDList.push_back(mediaId);
  // Watching the sender lets this side invite in turn when that user comes online again later.
  Subscribe(sender);
  OpenChatChannel(mediaId);
}

void CChatIMStrategy::onSignalDisConnect() {
  PALVO_LOG_DETAIL("CChatIMStrategy::onSignalDisConnect ...");
  m_ChatMediaIDList.clear();
}

bool CChatIMStrategy::IsListed(const std::string& mediaId) const {
  return std::find(m_ChatMediaIDList.begin(), m_ChatMediaIDList.end(), mediaId) != m_ChatMediaIDList.end();
}

void CChatIMStrategy::Subscribe(std::int64_t userId) { ms::Subscribe(m_pCore, userId, true, this); }
