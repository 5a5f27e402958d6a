/*
 * Runs one-to-one video chats between the GUI, the server and the video channels. Requests of the
 * GUI become invitation, answer and close envelopes; the server's data operations come back
 * through OnRecvMessage and open or close channels, start or stop the camera and raise GUI events.
 * An invitation is first recorded as agreed and invited, then answered, and only the server's open
 * starts streams, provided that the session is still recorded as agreed. The maps of agreed
 * sessions, pending invitations, open media and invitations waiting for an offline peer are shared
 * by these steps, so each way of ending a call has to clear its entries. Presence notices send a
 * waiting invitation or end the sessions of a user who went offline.
 */
#include "VideoIMStrategy.h"

#include <cstring>

#include "MediaStrategySupport.h"
#include "UserCmdSerializer.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace {

namespace ms = parlix::media;
namespace video = parlix::video;

// Extension key for the inviter's window number. 0 means that the GUI handles the call; another
// value makes the receiving side try to accept without asking and keeps the usual GUI events back.
constexpr char kWindowKey[] = "nid";

}  // namespace

CVideoIMStrategy::CVideoIMStrategy() = default;

CVideoIMStrategy::~CVideoIMStrategy() = default;

void CVideoIMStrategy::RegisterMessages(CoreInterface* core) {
  using hubrix::MakeHandler;
  const int pool = hubrix::pool::kCore;
  Initialize(core);
  if (core == nullptr) return;
  // Cancelling an unanswered call and closing a running one share OnCloseVideoChat. The last row
  // also carries three selector values, because kRecvQuarvMessage is narrowed to IM data
  // operations of the video media type.
  const Fundara::HandlerEntry rows[] = {
      {hubrix::msg::kVideoInviteChat, MakeHandler<&CVideoIMStrategy::OnInviteVideoChat>(pool),
       "CVideoIMStrategy::InviteVideoChat", pool},
      {hubrix::msg::kVideoAcceptChat, MakeHandler<&CVideoIMStrategy::OnAcceptVideoChat>(pool),
       "COptrel::CVideoIMStrategy", pool},
      {hubrix::msg::kVideoRefuseChat, MakeHandler<&CVideoIMStrategy::OnRefuseVideoChat>(pool),
       "CVideoIMStrategy::RefuseVideoChat", pool},
      {hubrix::msg::kVideoCloseChat, MakeHandler<&CVideoIMStrategy::OnCloseVideoChat>(pool),
       "CVideoIMStrategy::CloseVideoChat", pool},
      {hubrix::msg::kVideoCancelChat, MakeHandler<&CVideoIMStrategy::OnCloseVideoChat>(pool),
       "CVideoIMStrategy::CancelVideoChat", pool},
      {hubrix::msg::kVideoOpenDevice, MakeHandler<&CVideoIMStrategy::OpenVideoDevice>(pool),
       "CVideoIMStrategy::OpenVideoDevice", pool},
      {hubrix::msg::kVideoCloseDevice, MakeHandler<&CVideoIMStrategy::CloseVideoDevice>(pool),
       "CVideoIMStrategy::CCloseVideoDevice", pool},
      {hubrix::msg::kNotifyIMUserStatus, MakeHandler<&CVideoIMStrategy::NotifyIMUserStatus>(pool),
       "CVideoIMStrategy::NotifyIMUserStatus", pool},
      {hubrix::msg::kRecvQuarvMessage,
       MakeHandler<&CVideoIMStrategy::OnRecvMessage>(pool),
       "COptrel::OnRecvMessage",
       pool,
       {ms::kBusinessIM, ms::kDataOper, video::kMediaType}},
  };
  m_handlers.Register(core, this, rows);
  m_bRegistered = true;
}

void CVideoIMStrategy::UnregisterMessages() {
  // Makes a repeated call, or one without a successful registration, do nothing.
  if (!m_bRegistered) return;
  // The handlers go first and Uninitialize second, the reverse of the order in RegisterMessages.
  m_handlers.Unregister();
  Uninitialize();
  m_bRegistered = false;
}

// ---- Requests of the GUI ----

int CVideoIMStrategy::OnInviteVideoChat(const char* szSessionID, std::int64_t nUserID,
                                        const char* szDeviceID) {
  PALVO_LOG_DETAIL("UI-->CLIENT CVideoIMStrategy::InviteVideoChat nUserID = %lld szDeviceID = %s",
                   static_cast<long long>(nUserID), szDeviceID ? szDeviceID : "");
  // A chat started in the GUI offers the own camera and sends window number 0, so the peer's side
  // rings instead of trying to accept by itself.
  InviteVideoChat(szSessionID ? szSessionID : "", nUserID, szDeviceID ? szDeviceID : "", true, 0);
  return 0;
}

int CVideoIMStrategy::OnAcceptVideoChat(const char* szSessionID, std::int64_t nUserID,
                                        const char* szDeviceID) {
  // Accepting and refusing differ only in the last argument. The session id is passed on but not
  // used, since the stored invitation carries its own.
  InviteVideoChatResult(szSessionID ? szSessionID : "", nUserID, szDeviceID ? szDeviceID : "", true);
  return 0;
}

int CVideoIMStrategy::OnRefuseVideoChat(const char* szSessionID, std::int64_t nUserID,
                                        const char* szDeviceID) {
  InviteVideoChatResult(szSessionID ? szSessionID : "", nUserID, szDeviceID ? szDeviceID : "", false);
  return 0;
}

int CVideoIMStrategy::OnCloseVideoChat(const char* szSessionID, std::int64_t nUserID,
                                       const char* szDeviceID) {
  PALVO_LOG_DETAIL("UI-->CLIENT CVideoIMStrategy::CloseVideoChat nUserID = %lld szDeviceID = %s",
                   static_cast<long long>(nUserID), szDeviceID ? szDeviceID : "");
  CloseVideoChat(szSessionID ? szSessionID : "", nUserID, szDeviceID ? szDeviceID : "", true, 0);
  return 0;
}

void CVideoIMStrategy::InviteVideoChat(const std::string& sessionId, std::int64_t peer,
                                       const std::string& deviceId, bool withLocalCamera,
                                       std::int32_t windowId) {
  const std::int64_t own = GetUserID();
  const std::string local = withLocalCamera ? DefaultDevice() : std::string();
  std::vector<std::string> mediaIds;
  std::vector<std::string> ownStreams;
  // A media id joins a device with its receiver. The peer's device received by us is the stream we
  // ask for; our camera received by the peer is the one we offer. Only the offered one enters
  // ownStreams, the list of what this client may later send.
  if (!deviceId.empty()) mediaIds.push_back(P2PMediaID(deviceId, own));
  if (!local.empty()) {
    mediaIds.push_back(P2PMediaID(local, peer));
    ownStreams.push_back(mediaIds.back());
  }
  // With neither a peer device nor a local camera there is nothing to negotiate. The return comes
  // before any state is changed, so no cleanup is needed.
  if (mediaIds.empty()) {
    PALVO_LOG_ERROR("sMediaIDVec.size() == 0");
    return;
  }
  const ms::PeerStatus status = ms::AskPeerStatus(m_pCore, peer);
  QuarvMessage envelope;
  CUserCmdSerializer::BuildInviteDataOper(mediaIds, envelope, EMEDIATYPE_VIDEO, own, GetServerID(), peer,
                                          status.serverId, 0, BT_IM);
  ms::AddExtend(envelope, ms::kSessionKey, sessionId);
  ms::AddExtend(envelope, kWindowKey, std::to_string(windowId));
  // The addresses go into the source record, because the inviter stays the source through the
  // invitation, the answer and the open.
  ms::WriteOwnAddresses(m_pCore, hubrix::msg::kVideoGetAddress,
                        *envelope.mutable_mdataopermsg()->mutable_msrcusermediamsg());
  // Recorded before anything is posted, so that the answer and the open find their entries. The
  // call matters even when ownStreams is empty: the entry itself is the consent to the session,
  // its set the consent to single streams.
  Agree(peer, sessionId, ownStreams);
  m_invited.insert({peer, sessionId});
  if (status.online) {
    PostQuarvMessage(envelope, m_pCore);
    return;
  }
  // The peer is offline: the invitation goes out when it comes online.
  m_InviteMap.try_emplace(peer, envelope);
  // NotifyIMUserStatus takes the stored invitation out when the peer's status arrives. The map is
  // keyed by peer, so at most one invitation waits for each.
  ms::Subscribe(m_pCore, peer, true, this);
}

void CVideoIMStrategy::InviteVideoChatResult(const std::string&, std::int64_t inviter,
                                             const std::string& deviceId, bool accept) {
  // Must be built exactly as in OnRecvInvite: inviter 42 with device cam gives "42:cam". The
  // device is the one that the invitation event gave to the GUI.
  const std::string key = std::to_string(inviter) + ":" + deviceId;
  QuarvMessage* stored = GetQuarvMessage(key);
  if (stored == nullptr) {
    PALVO_LOG_ERROR("pMsg == NULL str.str() = %s", key.c_str());
    return;
  }
  // Copied before the entry is deleted; the stored pointer must not be used after that.
  QuarvMessage envelope = *stored;
  // Deleted for either answer, so an invitation can be answered once. A second answer finds
  // nothing and ends in the error branch above.
  DelQuarvMessage(key);
  PALVO_LOG_DETAIL("UI-->CLIENT CVideoIMStrategy::InviteVideoChatResult bResult = %d key = %s",
                   accept ? 1 : 0, key.c_str());
  CUserCmdSerializer::SetInviteResult(envelope, accept);
  MDataOperMessage* oper = envelope.mutable_mdataopermsg();
  if (accept) {
    const std::int64_t own = GetUserID();
    ms::WriteAcceptorAddresses(m_pCore, hubrix::msg::kVideoGetAddress, own, *oper);
    std::vector<std::string> ownStreams;
    // The invitation may list streams of both parties. Only those owned by this user are agreed
    // for sending.
    for (const std::string& mediaId : oper->smediaidlist())
      if (ms::OwnerOf(mediaId) == own) ownStreams.push_back(mediaId);
    // OnRecvOpen drops sessions without this entry. A refusal records nothing, so an open that
    // still arrives for it starts no stream.
    Agree(inviter, ms::SessionOf(envelope), ownStreams);
  }
  PostQuarvMessage(envelope, m_pCore);
}

void CVideoIMStrategy::CloseVideoChat(const std::string& sessionId, std::int64_t peer,
                                      const std::string& deviceId, bool withLocalCamera,
                                      std::int32_t windowId) {
  const std::int64_t own = GetUserID();
  // An invitation still waiting for the peer to come online must not go out after the call was
  // cancelled.
  m_InviteMap.erase(peer);
  const std::string local = withLocalCamera ? DefaultDevice() : std::string();
  if (!local.empty()) m_OpenMediaMap.erase(P2PMediaID(local, peer));

  std::string key;
  // Three forms of key. Without a device it is the bare peer id, such as "42", under which
  // OnRecvOpen files a call where the peer sends no stream. A whole media id received by us is
  // used as it is. Anything else is taken as a device and turned into the media id of its stream
  // to us.
  if (deviceId.empty()) {
    key = std::to_string(peer);
  } else if (deviceId.find('#') != std::string::npos && ms::ReceiverOf(deviceId) == own) {
    key = deviceId;
  } else {
    key = P2PMediaID(deviceId, own);
  }
  std::vector<std::string> mediaIds;
  // The entry lists the ids of the whole session, so the own stream is closed too although its own
  // entry was erased above. A call that never opened has no entry; the close then goes out without
  // media ids, and the session id tells the peer which invitation to drop.
  if (auto it = m_OpenMediaMap.find(key); it != m_OpenMediaMap.end()) {
    for (const auto& [session, mediaId] : it->second) mediaIds.push_back(mediaId);
    m_OpenMediaMap.erase(it);
  }

  const ms::PeerStatus status = ms::AskPeerStatus(m_pCore, peer);
  QuarvMessage envelope;
  CUserCmdSerializer::BuildCloseDataOper(mediaIds, envelope, EMEDIATYPE_VIDEO, own, GetServerID(), peer,
                                         status.serverId, 0, BT_IM);
  ms::AddExtend(envelope, ms::kSessionKey, sessionId);
  ms::AddExtend(envelope, kWindowKey, std::to_string(windowId));
  PostQuarvMessage(envelope, m_pCore);

  for (const std::string& mediaId : mediaIds) {
    // An id equal to deviceId is the peer's stream named in full. It is only received here, so
    // there is no sending to stop and closing its channel is enough.
    if (mediaId != deviceId) Send(hubrix::msg::kStopSendVideoData, mediaId);
    Send(hubrix::msg::kCloseVideoChannel, mediaId);
  }
  // Without these entries a late open of the session is dropped and a late answer is ignored.
  m_agreed.erase({peer, sessionId});
  m_invited.erase({peer, sessionId});
  ms::Subscribe(m_pCore, peer, false, this);
}

int CVideoIMStrategy::OpenVideoDevice(std::int32_t, std::int64_t nGroupID, std::int32_t, std::int64_t nUserID,
                                      const char* szDeviceID, std::int32_t nCustomData) {
  if (nGroupID != 0) return 0;  // a conference's window
  // The arguments are matched by position: user, device, window value, flag. OnRecvOpen builds the
  // same list for kSetVideoHwnd, so a change has to be made in both places.
  ParamXml list;
  list.AddLongLong(nUserID).AddString(szDeviceID ? szDeviceID : "").AddInt(nCustomData).AddBool(true);
  m_pCore->Post(hubrix::msg::kSetVideoHwnd, list.ToString(), false, ms::kUnforcedPool);
  return 0;
}

int CVideoIMStrategy::CloseVideoDevice(std::int32_t, std::int64_t nGroupID, std::int32_t,
                                       std::int64_t nUserID, const char* szDeviceID,
                                       std::int32_t nCustomData) {
  if (nGroupID != 0) return 0;
  ParamXml list;
  list.AddLongLong(nUserID).AddString(szDeviceID ? szDeviceID : "").AddInt(nCustomData);
  m_pCore->Post(hubrix::msg::kCloseVideoHwnd, list.ToString(), false, ms::kUnforcedPool);
  return 0;
}

// ---- The server's data operations ----

int CVideoIMStrategy::OnRecvMessage(const QuarvMessage* envelope) {
  if (envelope == nullptr || !envelope->has_mdataopermsg()) return 0;
  // Invitations and their answers share one operation value; OnRecvInvite tells them apart. Other
  // operations are ignored.
  switch (envelope->mdataopermsg().emediaopertype()) {
    case EMEDIAOPER_INVITE:
      OnRecvInvite(*envelope);
      break;
    case EMEDIAOPER_OPEN:
      OnRecvOpen(*envelope);
      break;
    case EMEDIAOPER_CLOSE:
      OnRecvClose(*envelope);
      break;
    default:
      break;
  }
  return 0;
}

void CVideoIMStrategy::OnRecvInvite(const QuarvMessage& envelope) {
  const MDataOperMessage& oper = envelope.mdataopermsg();
  const std::int64_t own = GetUserID();
  const std::string sessionId = ms::SessionOf(envelope);
  if (ms::IsAnswer(oper)) {
    // Only the answer to our own invitation, from the user we invited, once.
    if (oper.msrcusermediamsg().nuserid() != own ||
        m_invited.erase({ms::DestinationOf(oper), sessionId}) == 0) {
      // The erase in the condition both tests and uses up the pending entry, so a repeated answer
      // lands here. If the source is another user, the erase is not reached and the pending entry
      // survives.
      m_unsolicited.Ignore("CVideoIMStrategy", oper);
      return;
    }
    // Accepted: the server's open starts the streams.
    if (oper.binviteresult()) return;
  }
  if (oper.has_binviteresult() && !oper.binviteresult()) {
    // The peer refused: the event names the peer's whole stream.
    const std::int64_t peer = ms::DestinationOf(oper);
    std::string peerMedia;
    // The inviter may have offered its own camera in the same list, so the first stream of another
    // owner is the one reported. It stays empty if the peer was asked for none.
    for (const std::string& mediaId : oper.smediaidlist()) {
      if (ms::OwnerOf(mediaId) != own) {
        peerMedia = mediaId;
        break;
      }
    }
    // A refusal withdraws the agreement made when inviting, so a later open of this session is
    // dropped.
    m_agreed.erase({peer, sessionId});
    PostEvent(hubrix::msg::kOnVideoChatRefused, sessionId, peer, peerMedia);
    return;
  }

  const std::int64_t inviter = oper.msrcusermediamsg().nuserid();
  // Stays empty when the inviter offers no stream of its own. The key then ends in the colon, as
  // in "42:", and the GUI's answer with an empty device still matches it.
  std::string device;
  for (const std::string& mediaId : oper.smediaidlist())
    if (ms::OwnerOf(mediaId) != own) device = ms::DevicePart(mediaId);
  const std::string key = std::to_string(inviter) + ":" + device;
  // A newer invitation of the same camera replaces one still stored (a call
  // the inviter cancelled): the answer goes to the session that rings now.
  DelQuarvMessage(key);
  // Has to happen before the automatic acceptance and before the event below, since both lead to
  // InviteVideoChatResult, which looks the envelope up by this key.
  AddQuarvMessage(key, envelope);

  if (ms::NumberOf(CUserCmdSerializer::GetExtend(envelope, kWindowKey)) != 0) {
    // Asked to open without the GUI: only the own screen-capture stream of
    // an accepted share with the inviter may be opened so.
    bool consent = oper.smediaidlist_size() > 0 && m_pConsent != nullptr;
    // Each id in the list has to pass all three tests; one failure ends the loop with consent
    // refused. An empty list starts out as refused, so it cannot pass merely because there was
    // nothing to check.
    for (const std::string& mediaId : oper.smediaidlist()) {
      if (!consent) break;
      consent = ms::OwnerOf(mediaId) == own && ms::ReceiverOf(mediaId) == inviter &&
                m_pConsent->HoldsAcceptedShareDevice(inviter, ms::DevicePart(mediaId));
    }
    if (consent) {
      // Takes the same path as an acceptance by the GUI, so the stored invitation is used up and
      // the own streams are recorded as agreed.
      InviteVideoChatResult(sessionId, inviter, device, true);
      return;
    }
    PALVO_LOG_ERROR("CVideoIMStrategy: invitation of %lld without an accepted share goes to the GUI",
                    static_cast<long long>(inviter));
  }
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_INVITEVIDEO_RESPONSE nUserID = %lld szDeviceID = %s",
                   static_cast<long long>(inviter), device.c_str());
  PostEvent(hubrix::msg::kOnVideoChatInvite, sessionId, inviter, device);
}

void CVideoIMStrategy::OnRecvOpen(const QuarvMessage& envelope) {
  const MDataOperMessage& oper = envelope.mdataopermsg();
  const std::int64_t own = GetUserID();
  const bool isSource = oper.msrcusermediamsg().nuserid() == own;
  // The open keeps the roles of the invitation: the inviter is the source. The peer is whichever
  // of the two parties is not this user.
  const std::int64_t peer = isSource ? ms::DestinationOf(oper) : oper.msrcusermediamsg().nuserid();
  const std::string sessionId = ms::SessionOf(envelope);
  // Tests for the entry, not for its content: a session in which we send nothing has an empty set
  // and still passes.
  if (m_agreed.count({peer, sessionId}) == 0) {
    // Nobody here invited or accepted this session.
    PALVO_LOG_ERROR("CVideoIMStrategy: open of session %s with %lld not agreed to, dropped",
                    sessionId.c_str(), static_cast<long long>(peer));
    return;
  }

  std::string ip;
  int port = 0;
  int ioType = 0;
  GetMediaServerAddrAndType(video::kMediaType, ip, port, ioType);
  std::map<std::int64_t, std::string> mediaOfOwner;
  for (const std::string& mediaId : oper.smediaidlist()) {
    // Keeps the first stream of each owner. The lookups below use it for the own stream to send
    // and the peer's stream to show.
    mediaOfOwner.try_emplace(ms::OwnerOf(mediaId), mediaId);
    ms::HandOverConnectInfo(m_pCore, hubrix::msg::kCreateVideoChannel, mediaId,
                            CUserCmdSerializer::BuildConnectInfo(oper, ip, port, isSource, ioType));
    // The ids of the session are filed under each of its ids. With streams A and B, both A and B
    // lead to the pair A, B, so CloseVideoChat finds the whole session from either one.
    MediaPairs& pairs = m_OpenMediaMap[mediaId];
    for (const std::string& each : oper.smediaidlist()) pairs.emplace_back(sessionId, each);
  }

  if (auto it = mediaOfOwner.find(own); it != mediaOfOwner.end()) {
    // Agreement to the session is not enough; the stream itself must have been offered or
    // accepted. After an invitation without the local camera the set is empty, so an own stream
    // named by the server is not started.
    if (AgreedToSend(peer, sessionId, it->second)) {
      PALVO_LOG_DETAIL("its != tmpMap.end() m_nUserID = %lld start send video data ...",
                       static_cast<long long>(own));
      Send(hubrix::msg::kStartSendVideoData, it->second);
    } else {
      PALVO_LOG_ERROR("CVideoIMStrategy: own stream %s was not agreed to, not started", it->second.c_str());
    }
  }

  const auto peerMedia = mediaOfOwner.find(peer);
  const std::string peerDevice =
      peerMedia == mediaOfOwner.end() ? std::string() : ms::DevicePart(peerMedia->second);
  // From here on the peer going offline reaches NotifyIMUserStatus, which ends the sessions with
  // that user.
  ms::Subscribe(m_pCore, peer, true, this);
  if (isSource) {
    // Without a stream of the peer the GUI has no device to name when it closes the call. This
    // entry under the bare peer id is what CloseVideoChat looks up for an empty device.
    if (peerMedia == mediaOfOwner.end()) {
      MediaPairs& pairs = m_OpenMediaMap[std::to_string(peer)];
      for (const std::string& each : oper.smediaidlist()) pairs.emplace_back(sessionId, each);
    }
    const std::int64_t window = ms::NumberOf(CUserCmdSerializer::GetExtend(envelope, kWindowKey));
    // A call started for a given window is attached to it directly, and the GUI gets no accepted
    // or running event.
    if (window != 0) {
      ParamXml list;
      list.AddLongLong(peer).AddString(peerDevice).AddInt(static_cast<std::int32_t>(window)).AddBool(true);
      m_pCore->Post(hubrix::msg::kSetVideoHwnd, list.ToString(), false, ms::kUnforcedPool);
    } else {
      PostEvent(hubrix::msg::kOnVideoChatAccepted, sessionId, peer, peerDevice);
      PostEvent(hubrix::msg::kOnVideoChating, sessionId, peer, peerDevice);
    }
  } else {
    // The accepting side learns only that the chat is running; the accepted event is meant for the
    // inviter above.
    PostEvent(hubrix::msg::kOnVideoChating, sessionId, peer, peerDevice);
  }
}

void CVideoIMStrategy::OnRecvClose(const QuarvMessage& envelope) {
  const MDataOperMessage& oper = envelope.mdataopermsg();
  const std::int64_t own = GetUserID();
  const std::int64_t dst = ms::DestinationOf(oper);
  if (dst != own) {
    PALVO_LOG_ERROR("m_nUserID != nDstUserID m_nUserID = %lld nDstUserID = %lld", static_cast<long long>(own),
                    static_cast<long long>(dst));
    return;
  }
  const std::int64_t source = oper.msrcusermediamsg().nuserid();
  const std::string sessionId = ms::SessionOf(envelope);
  // An answer that arrives after the close no longer finds a pending invitation and is ignored.
  m_invited.erase({source, sessionId});
  // The sender may end only streams between it and us.
  std::vector<std::string> mediaIds;
  for (const std::string& mediaId : oper.smediaidlist()) {
    if (ms::OwnerOf(mediaId) == source || ms::ReceiverOf(mediaId) == source) {
      mediaIds.push_back(mediaId);
    } else {
      PALVO_LOG_ERROR("CVideoIMStrategy: close by %lld names a stream of others: %s",
                      static_cast<long long>(source), mediaId.c_str());
    }
  }
  std::string sourceDevice;
  for (const std::string& mediaId : mediaIds) {
    // Only streams owned by this user are being sent from here. The first stream owned by the
    // sender gives the device for the stored invitation's key and for the GUI event.
    if (ms::OwnerOf(mediaId) == own) Send(hubrix::msg::kStopSendVideoData, mediaId);
    if (sourceDevice.empty() && ms::OwnerOf(mediaId) == source) sourceDevice = ms::DevicePart(mediaId);
  }
  // A cancelled invitation can no longer be answered.
  const std::string invitation = std::to_string(source) + ":" + sourceDevice;
  // The session is compared because a newer invitation of the same camera uses the same key. If
  // session s1 is closed while s2 is ringing under "42:cam", the invitation of s2 stays.
  if (const QuarvMessage* stored = GetQuarvMessage(invitation);
      stored != nullptr && ms::SessionOf(*stored) == sessionId)
    DelQuarvMessage(invitation);
  // A call bound to a window number raised no GUI events when it opened, so its end is not
  // reported either.
  if (ms::NumberOf(CUserCmdSerializer::GetExtend(envelope, kWindowKey)) == 0) {
    ParamXml list;
    list.AddString(sessionId).AddLongLong(source).AddString(sourceDevice);
    m_pCore->Invoke(hubrix::msg::kOnVideoChatClosed, list.ToString());
  }
  // Only the ids that passed the ownership test are closed and removed, so a close cannot end a
  // stream with a third user.
  for (const std::string& mediaId : mediaIds) {
    Send(hubrix::msg::kCloseVideoChannel, mediaId);
    m_OpenMediaMap.erase(mediaId);
  }
  m_agreed.erase({source, sessionId});
  ms::Subscribe(m_pCore, source, false, this);
}

// ---- Presence ----

int CVideoIMStrategy::NotifyIMUserStatus(std::int64_t nUserID, std::int32_t nStatus, const char* sServerID,
                                         void* subscriber) {
  // The address passed to Subscribe comes back here and shows whose subscription the notice
  // belongs to. It is only compared, not dereferenced.
  if (subscriber != static_cast<void*>(this)) return 0;
  // Status 0 is handled as offline. With another status an invitation waiting for this user is
  // taken from the map, so it is posted once.
  if (nStatus != 0) {
    if (auto invite = ms::TakeWaitingInvite(m_InviteMap, nUserID, sServerID))
      PostQuarvMessage(*invite, m_pCore);
  } else {
    EndSessionsWith(nUserID);
  }
  // A subscription serves one notice. If the peer accepts the invitation just sent, OnRecvOpen
  // subscribes again for the running chat.
  ms::Subscribe(m_pCore, nUserID, false, this);
  return 0;
}

void CVideoIMStrategy::EndSessionsWith(std::int64_t user) {
  const std::int64_t own = GetUserID();
  std::string localMedia;
  std::string localSession;
  for (auto it = m_OpenMediaMap.begin(); it != m_OpenMediaMap.end();) {
    const std::string& key = it->first;
    const std::int64_t owner = ms::OwnerOf(key);
    // Streams in both directions count: those the user sends and those the user receives. Other
    // entries are stepped over unchanged.
    if (owner != user && ms::ReceiverOf(key) != user) {
      ++it;
      continue;
    }
    Send(hubrix::msg::kCloseVideoChannel, key);
    if (owner == own) {
      localMedia = key;
      localSession = it->second.empty() ? std::string() : it->second.front().first;
      Send(hubrix::msg::kStopSendVideoData, key);
    }
    // key refers into this entry and is invalid after the erase, which is why the messages and the
    // copies come first. The returned iterator already points at the next entry, so the loop
    // header does not advance.
    it = m_OpenMediaMap.erase(it);
  }
  // Agreed sessions and, below, pending invitations are removed for the user whatever their
  // session id, as the notice names only the user.
  for (auto it = m_agreed.begin(); it != m_agreed.end();)
    it = it->first.first == user ? m_agreed.erase(it) : std::next(it);
  for (auto it = m_invited.begin(); it != m_invited.end();)
    it = it->first == user ? m_invited.erase(it) : std::next(it);
  // One event covers the streams closed above. It carries the session and device of the last own
  // stream found, or empty texts when this user was sending none.
  PostEvent(hubrix::msg::kOnVideoChatClosed, localSession, user, ms::DevicePart(localMedia));
}

// Kept for onSignalDisConnect, which recognises the own streams by this copy instead of asking
// GetUserID after the connection is gone.
void CVideoIMStrategy::onLoginSuccess() { m_nLastUserID = GetUserID(); }

void CVideoIMStrategy::onSignalDisConnect() {
  // Channels are closed first and the map is cleared after the loop, so nothing is erased while it
  // is being walked.
  for (const auto& [key, pairs] : m_OpenMediaMap) {
    Send(hubrix::msg::kCloseVideoChannel, key);
    if (ms::OwnerOf(key) == m_nLastUserID) Send(hubrix::msg::kStopSendVideoData, key);
  }
  // No session, consent or waiting invitation outlives the connection; after the next login a call
  // has to be invited again.
  m_OpenMediaMap.clear();
  m_InviteMap.clear();
  m_agreed.clear();
  m_invited.clear();
}

// ---- Helpers ----

std::string CVideoIMStrategy::DefaultDevice() {
  std::string device;
  ParamXml list;
  // The handler receives the address of the local string and writes the answer into it. That needs
  // Invoke: with Post the handler could run after this function had returned. If nothing is
  // written, the text stays empty, which callers treat as no camera.
  list.AddPointer(&device);
  m_pCore->Invoke(hubrix::msg::kGetDefaultVideoDevices, list.ToString());
  return device;
}

std::string CVideoIMStrategy::P2PMediaID(const std::string& deviceId, std::int64_t receiver) {
  char buffer[video::kMediaIDBufferSize] = {};
  ParamXml list;
  list.AddString(deviceId).AddLongLong(receiver).AddBytes(buffer, video::kMediaIDBufferSize);
  m_pCore->Invoke(hubrix::msg::kGetP2PMediaID, list.ToString());
  // The buffer starts zeroed and the search stops one byte before its end, so the result is
  // bounded even if the handler fills it without a terminator. An unanswered request gives an
  // empty id.
  return std::string(buffer, strnlen(buffer, sizeof buffer - 1));
}

void CVideoIMStrategy::Send(int id, const std::string& mediaId) {
  ParamXml list;
  list.AddString(mediaId);
  m_pCore->Invoke(id, list.ToString());
}

void CVideoIMStrategy::PostEvent(int id, const std::string& sessionId, std::int64_t user,
                                 const std::string& text) {
  ParamXml list;
  // The order session, user, text is shared by the invite, accepted, running, refused and closed
  // events. OnRecvClose builds the same list by hand because it uses Invoke.
  list.AddString(sessionId).AddLongLong(user).AddString(text);
  m_pCore->Post(id, list.ToString(), false, ms::kUnforcedPool);
}

bool CVideoIMStrategy::AgreedToSend(std::int64_t peer, const std::string& sessionId,
                                    const std::string& mediaId) const {
  // Uses find because the index operator would create the missing entry, and OnRecvOpen takes the
  // mere presence of an entry as agreement to the session.
  const auto it = m_agreed.find({peer, sessionId});
  return it != m_agreed.end() && it->second.count(mediaId) != 0;
}

void CVideoIMStrategy::Agree(std::int64_t peer, const std::string& sessionId,
                             const std::vector<std::string>& mediaIds) {
  // Here the index operator is wanted: it creates the entry even for an empty list. Agreeing again
  // to the same session adds streams and removes none.
  std::set<std::string>& streams = m_agreed[{peer, sessionId}];
  streams.insert(mediaIds.begin(), mediaIds.end());
}
