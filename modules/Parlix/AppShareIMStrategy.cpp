/*
 * Runs screen sharing between two users of a chat, from the invitation to the close, with requests
 * for remote control in between. A session is kept in m_sessions under its id together with the
 * invitation's envelope, and host, viewer and peer are worked out from that envelope whenever they
 * are needed. Once an invitation is accepted, the host starts the capture and sends its device id
 * to the viewer, which then opens the view through m_videoHook. m_mutex guards the sessions, the
 * capture id and m_bOwnCapture; methods copy what they need under it and send after releasing it.
 * RegisterMessages has to run before the rest.
 */
#include "AppShareIMStrategy.h"

#include <cstring>
#include <vector>

#include "MediaStrategySupport.h"
#include "UserCmdSerializer.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace {

namespace as = parlix::appshare;
namespace ms = parlix::media;

// For a kept invitation this is the invited user, on both sides.
std::int64_t FirstDestination(const QuarvMessage& envelope) {
  return ms::DestinationOf(envelope.mdataopermsg());
}

}  // namespace

CAppShareIMStrategy::CAppShareIMStrategy() = default;

CAppShareIMStrategy::~CAppShareIMStrategy() = default;

void CAppShareIMStrategy::RegisterMessages(CoreInterface* core) {
  using hubrix::MakeHandler;
  // This comes first because the rows below are registered on m_pCore.
  CGlobalController::Initialize(core);
  const int pool = hubrix::pool::kCore;
  // Requests of the GUI, status changes and incoming messages share one pool. The last row carries
  // a filter as well, so OnRecvMessage is registered for chat data operations of the app-share
  // media type only.
  const Fundara::HandlerEntry rows[] = {
      {hubrix::msg::kAppShareInviteChat, MakeHandler<&CAppShareIMStrategy::InviteAppShare>(pool),
       "CQuarvAppShareIMStrategy::InvitAppShare", pool},
      {hubrix::msg::kAppShareAcceptChat, MakeHandler<&CAppShareIMStrategy::AcceptAppShare>(pool),
       "CQuarvAppShareIMStrategy::AcceptAppShare", pool},
      {hubrix::msg::kAppShareRefuseChat, MakeHandler<&CAppShareIMStrategy::RefuseAppShare>(pool),
       "CQuarvAppShareIMStrategy::RefuseAppShare", pool},
      {hubrix::msg::kAppShareCancelChat, MakeHandler<&CAppShareIMStrategy::CancelAppShare>(pool),
       "CQuarvAppShareIMStrategy::CancelAppShare", pool},
      {hubrix::msg::kAppShareCloseChat, MakeHandler<&CAppShareIMStrategy::CloseAppShare>(pool),
       "CQuarvAppShareIMStrategy::CloseAppShare", pool},
      {hubrix::msg::kAppShareApplyControl, MakeHandler<&CAppShareIMStrategy::ApplySharvex>(pool),
       "CQuarvAppShareIMStrategy::ApplySharvex", pool},
      {hubrix::msg::kAppShareReleaseControl, MakeHandler<&CAppShareIMStrategy::ReleaseSharvex>(pool),
       "CQuarvAppShareIMStrategy::ReleaseSharvex", pool},
      {hubrix::msg::kAppShareAcceptControl, MakeHandler<&CAppShareIMStrategy::AcceptSharvex>(pool),
       "CQuarvAppShareIMStrategy::AcceptSharvex", pool},
      {hubrix::msg::kAppShareRefuseControl, MakeHandler<&CAppShareIMStrategy::RefuseSharvex>(pool),
       "CQuarvAppShareIMStrategy::RefuseSharvex", pool},
      {hubrix::msg::kNotifyIMUserStatus, MakeHandler<&CAppShareIMStrategy::NotifyIMUserStatus>(pool),
       "CAppShareIMStrategy::NotifyIMUserStatus", pool},
      {hubrix::msg::kViewScreen, MakeHandler<&CAppShareIMStrategy::OnViewScreen>(pool),
       "CAppShareIMStrategy::OnViewScreen", pool},
      {hubrix::msg::kRecvQuarvMessage,
       MakeHandler<&CAppShareIMStrategy::OnRecvMessage>(pool),
       "CAppShareIMStrategy::OnRecvMessage",
       pool,
       {ms::kBusinessIM, ms::kDataOper, as::kMediaType}},
  };
  m_handlers.Register(m_pCore, this, rows);
  m_bRegistered = true;
}

void CAppShareIMStrategy::UnregisterMessages() {
  // A call without a registration before it, or a second call, does nothing.
  if (!m_bRegistered) return;
  // The handlers go while the controller is still initialized, the reverse of the order in
  // RegisterMessages.
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
  m_bRegistered = false;
}

// ---- Readers ----

std::int64_t CAppShareIMStrategy::GetShareHostUserID(const QuarvMessage& envelope) {
  // The inviter writes the host into the envelope as decimal text, so both sides read the same
  // host whoever invited.
  return ms::ScannedNumber<std::int64_t>(CUserCmdSerializer::GetExtend(envelope, as::kHostKey));
}

std::int64_t CAppShareIMStrategy::GetPeerUserID(const QuarvMessage& envelope) const {
  // The envelope is the same on both sides, so the peer is whichever end is not this user. If 10
  // invites 20, user 10 finds itself as source and takes the destination 20, while user 20 takes
  // the source 10.
  const std::int64_t source = envelope.mdataopermsg().msrcusermediamsg().nuserid();
  return source == GetUserID() ? FirstDestination(envelope) : source;
}

std::int64_t CAppShareIMStrategy::GetViewerUserID(const QuarvMessage& envelope) {
  // The viewer is the end that is not the host. If 10 invites 20 and 20 is the host, the viewer is
  // 10; if 10 is the host, it is 20. Unlike the peer, this does not depend on who asks.
  const std::int64_t source = envelope.mdataopermsg().msrcusermediamsg().nuserid();
  return source == GetShareHostUserID(envelope) ? FirstDestination(envelope) : source;
}

std::int32_t CAppShareIMStrategy::GetCustomData(const QuarvMessage& envelope) {
  // The viewing side adds this number, either with its invitation or with its answer, so a host's
  // own invitation has none at first.
  return ms::ScannedNumber<std::int32_t>(CUserCmdSerializer::GetExtend(envelope, as::kWindowKey));
}

std::string CAppShareIMStrategy::GetScreenCapID() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_szScreenCapID;
}

bool CAppShareIMStrategy::HoldsSession(const std::string& sessionId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_sessions.count(sessionId) != 0;
}

// Hands out a copy, so the caller can send and call out without holding the lock. For an unknown
// id it returns false and leaves out untouched.
bool CAppShareIMStrategy::CopySession(const std::string& sessionId, Session& out) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_sessions.find(sessionId);
  if (it == m_sessions.end()) return false;
  out = it->second;
  return true;
}

// ---- Requests of the GUI ----

int CAppShareIMStrategy::InviteAppShare(const char* szSessionID, std::int64_t nDstUserID,
                                        std::int64_t nHostUserID, std::int32_t nCustomData) {
  const std::string sessionId = szSessionID ? szSessionID : "";
  PALVO_LOG_DETAIL(
      "UI-->CLIENT CAppShareIMStrategy::InviteAppShare sMediaID = %s nDstUserID = %lld "
      "nHostUserID = %lld nID = %ld",
      sessionId.c_str(), static_cast<long long>(nDstUserID), static_cast<long long>(nHostUserID),
      static_cast<long>(nCustomData));
  bool online = false;
  std::string serverId;
  // Decides between sending now and waiting, and gives the server id that goes into the envelope
  // as the destination's.
  GetContacterStatus(m_pCore, nDstUserID, serverId, online);
  const std::int64_t ownId = GetUserID();
  Session session;
  CUserCmdSerializer::BuildInviteDataOper(sessionId, session.envelope, EMEDIATYPE_APPSHARE, ownId,
                                          GetServerID(), nDstUserID,
                                          ms::ScannedNumber<std::int32_t>(serverId), 0, BT_IM);
  ms::AddExtend(session.envelope, as::kHostKey, std::to_string(nHostUserID));
  // The side that will view names the window of the view.
  if (nHostUserID != ownId) ms::AddExtend(session.envelope, as::kWindowKey, std::to_string(nCustomData));
  // The status is wanted for an invitee who is online as well: NotifyIMUserStatus ends the session
  // when that user goes offline, and sends an invitation that is waiting when the user comes
  // online.
  Subscribe(nDstUserID, true);
  if (online)
    PostEnvelope(session.envelope);
  else
    session.waiting = true;  // goes out when the invitee comes online
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sessions.try_emplace(sessionId, std::move(session));
  return 0;
}

int CAppShareIMStrategy::AcceptAppShare(const char* szSessionID, std::int32_t nCustomData) {
  InviteAppShareResult(true, szSessionID ? szSessionID : "", nCustomData);
  return 0;
}

int CAppShareIMStrategy::RefuseAppShare(const char* szSessionID) {
  InviteAppShareResult(false, szSessionID ? szSessionID : "", 0);
  return 0;
}

void CAppShareIMStrategy::InviteAppShareResult(bool accept, const std::string& sessionId,
                                               std::int32_t customData) {
  PALVO_LOG_DETAIL("UI-->CLIENT CAppShareIMStrategy::InviteAppShareResult bResult = %d sMediaID = %s",
                   accept ? 1 : 0, sessionId.c_str());
  const std::int64_t ownId = GetUserID();
  QuarvMessage answer;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    // Without a kept session there is nothing to answer, and no message goes out.
    if (it == m_sessions.end()) return;
    QuarvMessage& kept = it->second.envelope;
    // The answer is written into the kept invitation and not into a new message, so the inviter
    // remains its source. OnRecvInvite on the other side accepts an answer only if it names that
    // user as the source.
    CUserCmdSerializer::SetInviteResult(kept, accept);
    // The answering side names its window only when it is the one that will view.
    if (GetShareHostUserID(kept) != ownId) ms::AddExtend(kept, as::kWindowKey, std::to_string(customData));
    if (accept) it->second.accepted = true;
    // A copy, because PostEnvelope runs after the lock is released and the entry may change by
    // then.
    answer = kept;
  }
  PostEnvelope(answer);
  if (!accept) return;
  // Only the host captures. An accepting viewer starts nothing here and waits for the capture
  // notice, which reaches OnRecvIMAppShare.
  if (GetShareHostUserID(answer) == ownId) StartScreenCapture(sessionId, GetViewerUserID(answer));
  // From now on the inviter going offline ends the session on this side too.
  Subscribe(GetPeerUserID(answer), true);
}

int CAppShareIMStrategy::CancelAppShare(const char* szSessionID) {
  const std::string sessionId = szSessionID ? szSessionID : "";
  PALVO_LOG_DETAIL("UI-->CLIENT CAppShareIMStrategy::CancelAppShare sMediaID = %s", sessionId.c_str());
  Session session;
  // Works on a copy, and an unknown session is no error: the GUI gets 0 either way.
  if (!CopySession(sessionId, session)) return 0;
  CUserCmdSerializer::SetCloseOper(session.envelope);
  PostEnvelope(session.envelope);
  // The one who cancels is the inviter, so the status subscription to drop is that of the invited
  // user.
  Subscribe(FirstDestination(session.envelope), false);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sessions.erase(sessionId);
  return 0;
}

int CAppShareIMStrategy::CloseAppShare(const char* szSessionID) {
  const std::string sessionId = szSessionID ? szSessionID : "";
  PALVO_LOG_DETAIL("UI-->CLIENT CAppShareIMStrategy::CloseAppShare sMediaID = %s", sessionId.c_str());
  Session session;
  if (!CopySession(sessionId, session)) return 0;
  const std::int64_t ownId = GetUserID();
  // Host and window number are read from the envelope while it is still the invitation, before
  // MakeCloseFrom gets it. The host then stops its capture, and a viewer closes its view.
  const std::int64_t host = GetShareHostUserID(session.envelope);
  if (host == ownId)
    StopScreenCapture();
  else
    StopViewing(host, GetCustomData(session.envelope));
  // Also read before the envelope turns into a close, since the subscription is dropped only after
  // sending.
  const std::int64_t peer = GetPeerUserID(session.envelope);
  // The close has to come from this user, because OnRecvClose on the other side takes it only from
  // its peer. If no close can be built, none is sent, but the session still ends here.
  if (CUserCmdSerializer::MakeCloseFrom(session.envelope, ownId)) PostEnvelope(session.envelope);
  Subscribe(peer, false);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sessions.erase(sessionId);
  return 0;
}

int CAppShareIMStrategy::ApplySharvex(const char* szSessionID) {
  // Asking for control and giving it back are the viewer's steps, so both go to the host.
  SendControl("ApplySharvex", szSessionID ? szSessionID : "", DATA_APPLY, PERMISSIONSTATUS_APPLYING, true);
  return 0;
}

int CAppShareIMStrategy::ReleaseSharvex(const char* szSessionID) {
  SendControl("ReleaseSharvex", szSessionID ? szSessionID : "", DATA_RELEASE, PERMISSIONSTATUS_NORMAL, true);
  return 0;
}

int CAppShareIMStrategy::AcceptSharvex(const char* szSessionID) {
  SendControl("AcceptSharvex", szSessionID ? szSessionID : "", DATA_GRANT, PERMISSIONSTATUS_GRANTED, false);
  return 0;
}

int CAppShareIMStrategy::RefuseSharvex(const char* szSessionID) {
  // A refusal has no operation type of its own. It is a grant with the status normal, and
  // OnRecvIMAppShare tells it from a real grant by that status.
  SendControl("RefuseSharvex", szSessionID ? szSessionID : "", DATA_GRANT, PERMISSIONSTATUS_NORMAL, false);
  return 0;
}

void CAppShareIMStrategy::SendControl(const char* request, const std::string& sessionId, int operType,
                                      int status, bool toHost) {
  PALVO_LOG_DETAIL("UI-->CLIENT CAppShareIMStrategy::%s sMediaID = %s", request, sessionId.c_str());
  Session session;
  if (!CopySession(sessionId, session)) return;
  // With viewer 10 and host 20, an application or release goes to 20, and a grant or refusal goes
  // to 10.
  const std::int64_t addressee =
      toHost ? GetShareHostUserID(session.envelope) : GetViewerUserID(session.envelope);
  std::string bytes;
  // If the message cannot be built, nothing is sent.
  if (!CUserCmdSerializer::BuildAppSharePermission(sessionId, GetUserID(), addressee, operType,
                                                   PERMISSIONTYPE_SHARVEX, status, bytes))
    return;
  SendIMData(bytes);
}

// ---- From the server and the peer ----

int CAppShareIMStrategy::OnRecvMessage(const QuarvMessage* envelope) {
  // An empty envelope, or one without a data operation, is dropped; operations other than invite
  // and close fall through below.
  if (envelope == nullptr || !envelope->has_mdataopermsg()) return 0;
  if (envelope->mdataopermsg().emediaopertype() == EMEDIAOPER_INVITE)
    OnRecvInvite(*envelope);
  else if (envelope->mdataopermsg().emediaopertype() == EMEDIAOPER_CLOSE)
    OnRecvClose(*envelope);
  return 0;
}

void CAppShareIMStrategy::OnRecvInvite(const QuarvMessage& envelope) {
  const MDataOperMessage& oper = envelope.mdataopermsg();
  if (oper.smediaidlist_size() == 0) return;
  const std::string sessionId = oper.smediaidlist(0);
  const std::int64_t source = oper.msrcusermediamsg().nuserid();
  const std::int64_t host = GetShareHostUserID(envelope);
  const std::int64_t ownId = GetUserID();

  // Invitations and answers arrive as the same operation. Only an answer carries a result, so its
  // presence, not its value, separates the two.
  if (!oper.has_binviteresult()) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // A session id in use stays with its session: a second invitation
      // under it must not take over the first one's answers and closes.
      if (m_sessions.count(sessionId) != 0) {
        PALVO_LOG_DETAIL("CAppShareIMStrategy::OnRecvInvite ignored a second invitation for %s",
                         sessionId.c_str());
        return;
      }
      // Kept before the GUI hears of it, so that an accept or refusal following at once finds the
      // session. It starts neither waiting nor accepted.
      m_sessions.try_emplace(sessionId, Session{envelope, false, false});
    }
    PALVO_LOG_DETAIL(
        "CLIENT-->UI MSG_UI_APPSHARES_RECV_RESPONSE sMediaID = %s nSrcUserID = %lld "
        "nHostUserID = %lld",
        sessionId.c_str(), static_cast<long long>(source), static_cast<long long>(host));
    ParamXml list;
    // The order is fixed for the receiver of the event: session, inviter, host.
    list.AddString(sessionId).AddLongLong(source).AddLongLong(host);
    m_pCore->Post(hubrix::msg::kOnAppShareChatInvite, list.ToString(), false, ms::kUnforcedPool);
    return;
  }

  const bool accepted = oper.binviteresult();
  QuarvMessage kept;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end()) {
      // An answer to a session not kept here changes nothing and is handed to m_unsolicited.
      m_unsolicited.Ignore("CAppShareIMStrategy", oper);
      return;
    }
    // Only the answer to our own invitation, from the user we invited, counts.
    const QuarvMessage& ours = it->second.envelope;
    // The kept invitation must be ours, the answer must name us as source and the same invited
    // user as destination, and none may have been accepted yet. The last condition keeps a
    // repeated accept from starting a second capture and a late refusal from erasing a running
    // session.
    if (ours.mdataopermsg().msrcusermediamsg().nuserid() != ownId || source != ownId ||
        FirstDestination(envelope) != FirstDestination(ours) || it->second.accepted) {
      m_unsolicited.Ignore("CAppShareIMStrategy", oper);
      return;
    }
    PALVO_LOG_DETAIL("CLIENT-->UI bResult = %d sMediaID = %s", accepted ? 1 : 0, sessionId.c_str());
    // Copied now because ours refers into the map entry, which a refusal erases a few lines below.
    kept = ours;
    if (accepted)
      it->second.accepted = true;
    else
      m_sessions.erase(it);
  }
  if (!accepted) {
    PostSession(hubrix::msg::kOnAppShareChatRefused, sessionId);
    return;
  }
  // When the other user is the host, this event is all that happens for now; the view opens on the
  // capture notice.
  PostSession(hubrix::msg::kOnAppShareChatAccepted, sessionId);
  // Host and viewer as we invited, whatever the answer says.
  if (GetShareHostUserID(kept) == ownId) StartScreenCapture(sessionId, GetViewerUserID(kept));
}

void CAppShareIMStrategy::OnRecvClose(const QuarvMessage& envelope) {
  const MDataOperMessage& oper = envelope.mdataopermsg();
  if (oper.smediaidlist_size() == 0) return;
  const std::string sessionId = oper.smediaidlist(0);
  Session session;
  if (!CopySession(sessionId, session) ||
      oper.msrcusermediamsg().nuserid() != GetPeerUserID(session.envelope)) {
    // Only the peer of a kept session may end it.
    PALVO_LOG_DETAIL("CAppShareIMStrategy::OnRecvClose ignored a close for %s", sessionId.c_str());
    return;
  }
  // The copy is passed on, since EndSession erases the map entry.
  EndSession(sessionId, session.envelope);
}

// Ends a session from outside, on the peer's close or when the peer goes offline. Unlike
// CloseAppShare it sends the peer nothing and only tells the GUI. It takes m_mutex itself, also
// inside the stop methods, so the caller must not hold it.
void CAppShareIMStrategy::EndSession(const std::string& sessionId, const QuarvMessage& kept) {
  const std::int64_t host = GetShareHostUserID(kept);
  if (host == GetUserID())
    StopScreenCapture();
  else
    StopViewing(host, GetCustomData(kept));
  PostSession(hubrix::msg::kOnAppShareChatClosed, sessionId);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sessions.erase(sessionId);
}

// Takes two kinds of notice from the peer of a kept session: control messages, which become GUI
// events, and the host's capture notice, which opens the view. Who may send is checked against the
// kept envelope, not against the notice.
void CAppShareIMStrategy::OnRecvIMAppShare(const MIMTransMessage& message) {
  const MIMAppShareMessage& share = message.mimappsharemessage();
  const std::string sessionId = share.smediaid();
  const std::int64_t sender = message.nuserid();
  const int type = share.eimappsharetype();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    // fromHost below reads the entry only when this is true, so an unknown session never
    // dereferences the end iterator.
    const bool fromPeer = it != m_sessions.end() && GetPeerUserID(it->second.envelope) == sender;
    // The capture notice comes from the host only.
    const bool fromHost = fromPeer && GetShareHostUserID(it->second.envelope) == sender;
    if (!fromPeer || (type == EIMAPPSHARETYPE_NOTIFYSCREENCAP && !fromHost)) {
      PALVO_LOG_DETAIL("CAppShareIMStrategy::OnRecvIMAppShare ignored a notice of %lld for %s",
                       static_cast<long long>(sender), sessionId.c_str());
      return;
    }
    if (type == EIMAPPSHARETYPE_NOTIFYSCREENCAP) {
      // An id has to fit a buffer of kScreenCapIDSize bytes with its terminator, so the longest
      // one taken has one byte less. StartScreenCapture cuts its own id to the same length.
      if (share.sscreencapid().size() >= static_cast<std::size_t>(as::kScreenCapIDSize)) {
        PALVO_LOG_ERROR("CAppShareIMStrategy::OnRecvIMAppShare refused a capture id of %zu bytes",
                        share.sscreencapid().size());
        return;
      }
      m_szScreenCapID = share.sscreencapid();
      // The id now names the other user's device, and HoldsAcceptedShareDevice must not take it
      // for our own capture.
      m_bOwnCapture = false;
    }
  }

  if (type == EIMAPPSHARETYPE_PERMISSION) {
    const MDataPermissionOperMessage& permission = share.mdatapermissionopermsg();
    // Stays 0 for an operation or a grant status that has no event, and then the GUI is told
    // nothing. A grant with the status applying is such a case.
    int eventId = 0;
    const char* name = "";
    switch (permission.edataopertype()) {
      case DATA_APPLY:
        eventId = hubrix::msg::kOnAppShareControlApply;
        name = "MSG_UI_APPSHARE_APPLYCONTROLLER_RESPONSE";
        break;
      case DATA_RELEASE:
        eventId = hubrix::msg::kOnAppShareControlReleased;
        name = "MSG_UI_APPSHARE_RELEASECONTROLLER_RESPONSE";
        break;
      case DATA_GRANT:
        // The two answers to an application share the type grant: normal means refused, granted
        // means accepted.
        if (permission.edatapermissionstatus() == PERMISSIONSTATUS_NORMAL) {
          eventId = hubrix::msg::kOnAppShareControlRefused;
          name = "MSG_UI_APPSHARE_REFUSECONTROLLER_RESPONSE";
        } else if (permission.edatapermissionstatus() == PERMISSIONSTATUS_GRANTED) {
          eventId = hubrix::msg::kOnAppShareControlAccepted;
          name = "MSG_UI_APPSHARE_ACCEPTCONTROLLER_RESPONSE";
        }
        break;
      default:
        break;
    }
    if (eventId == 0) return;
    PALVO_LOG_DETAIL("CLIENT-->UI %s sMediaID = %s", name, sessionId.c_str());
    PostSession(eventId, sessionId);
    return;
  }
  if (type != EIMAPPSHARETYPE_NOTIFYSCREENCAP) return;

  const std::string deviceId = share.sscreencapid();
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_GROUP_SCREENCAP_CREATE_RESPONSE nUserID = %lld szScrnID = %s",
                   static_cast<long long>(sender), deviceId.c_str());
  ParamXml created;
  // The same four values that StartScreenCapture posts on the host's side, here with the host as
  // the user.
  created.AddInt(0).AddLongLong(0).AddLongLong(sender).AddString(deviceId);
  m_pCore->Post(hubrix::msg::kOnAppShareCreated, created.ToString(), false, ms::kUnforcedPool);
  // The video strategy belongs to pool 0.
  ParamXml view;
  view.AddString(sessionId);
  // Only the session id travels. OnViewScreen looks up host, window and device again when it runs,
  // so it does not act on a session that has ended in between.
  m_pCore->Post(hubrix::msg::kViewScreen, view.ToString(), false, ms::kUnforcedPool);
}

int CAppShareIMStrategy::OnViewScreen(const char* szSessionID) {
  const std::string sessionId = szSessionID ? szSessionID : "";
  std::int64_t host = 0;
  std::int32_t customData = 0;
  std::string deviceId;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    // The session may have been closed since the message was posted, and StopViewing empties the
    // capture id; in either case no view is opened.
    if (it == m_sessions.end() || m_szScreenCapID.empty()) return 0;
    host = GetShareHostUserID(it->second.envelope);
    customData = GetCustomData(it->second.envelope);
    deviceId = m_szScreenCapID;
  }
  if (host == GetUserID()) return 0;
  // Called with copies after the lock is released, so the hook may call back into this class. True
  // opens the view and false, in StopViewing, closes it.
  if (m_videoHook) m_videoHook(true, host, deviceId, customData);
  return 0;
}

int CAppShareIMStrategy::NotifyIMUserStatus(std::int64_t nUserID, std::int32_t nStatus, const char* sServerID,
                                            void* subscriber) {
  // The event carries the subscriber it is meant for; Subscribe passes this object's address, and
  // notices for others are left alone.
  if (subscriber != static_cast<void*>(this)) return 0;
  PALVO_LOG_DETAIL("CAppShareIMStrategy::NotifyIMUserStatus nDstUserID = %lld",
                   static_cast<long long>(nUserID));
  // The sessions are collected first and handled after the lock is released. EndSession locks the
  // same mutex, which is not recursive, and erases from the map, so calling it inside the loop
  // would deadlock.
  std::vector<std::pair<std::string, Session>> affected;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [sessionId, session] : m_sessions) {
      if (GetPeerUserID(session.envelope) != nUserID) continue;
      // Any status but 0 means online and concerns only invitations still waiting. Status 0 takes
      // every session with that user, waiting or not.
      if (nStatus != 0) {
        // Every invitation that waited for this user goes out now.
        if (!session.waiting) continue;
        // The user's server was not settled while the invitation waited, so the envelope gets the
        // one reported now, before it is copied for sending.
        ms::SetDestinationServer(*session.envelope.mutable_mdataopermsg(),
                                 ms::ScannedNumber<std::int32_t>(sServerID ? sServerID : ""));
        // Cleared in the map itself, so a further online notice does not send the invitation
        // again.
        session.waiting = false;
      }
      affected.emplace_back(sessionId, session);
    }
  }
  for (const auto& [sessionId, session] : affected) {
    if (nStatus != 0)
      PostEnvelope(session.envelope);
    else
      EndSession(sessionId, session.envelope);  // every share with that user, and only those
  }
  Subscribe(nUserID, false);
  return 0;
}

// Tells whether the device is this user's own running capture and the peer is someone it is shared
// with. A session that is not accepted yet, one hosted by the other user, or one with a third user
// does not count.
bool CAppShareIMStrategy::HoldsAcceptedShareDevice(std::int64_t peer, const std::string& deviceId) {
  const std::int64_t ownId = GetUserID();
  std::lock_guard<std::mutex> lock(m_mutex);
  // An empty id is turned away explicitly, because it would equal m_szScreenCapID when nothing is
  // being captured.
  if (ownId == 0 || !m_bOwnCapture || deviceId.empty() || deviceId != m_szScreenCapID) return false;
  for (const auto& [sessionId, session] : m_sessions) {
    if (session.accepted && GetShareHostUserID(session.envelope) == ownId &&
        GetPeerUserID(session.envelope) == peer)
      return true;
  }
  return false;
}

void CAppShareIMStrategy::onSignalDisConnect() {
  // Every session is forgotten without a message; a running capture or view
  // is left as it is.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sessions.clear();
}

// ---- Capture, view and sending ----

void CAppShareIMStrategy::StartScreenCapture(const std::string& sessionId, std::int64_t viewer) {
  ParamXml create;
  create.AddInt(0).AddInt(0);
  // The capture has to exist before its device name can be asked for.
  m_pCore->Invoke(hubrix::msg::kCreateScreenCapture, create.ToString());
  char buffer[as::kScreenCapIDSize] = {};
  ParamXml name;
  // The handler writes the name into this buffer on the stack, which is why the request goes
  // through Invoke and the result is read right after it, not through Post.
  name.AddBytes(buffer, as::kScreenCapIDSize);
  m_pCore->Invoke(hubrix::msg::kGetScreenCapDevName, name.ToString());
  // At most kScreenCapIDSize - 1 bytes are taken even if no terminator was written, which is also
  // the longest id the viewer's side accepts.
  const std::string deviceId(buffer, strnlen(buffer, sizeof buffer - 1));
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_szScreenCapID = deviceId;
    // Set together with the id under one lock, so HoldsAcceptedShareDevice never sees the new id
    // with the old flag.
    m_bOwnCapture = true;
  }
  const std::int64_t ownId = GetUserID();
  ParamXml created;
  created.AddInt(0).AddLongLong(0).AddLongLong(ownId).AddString(deviceId);
  m_pCore->Post(hubrix::msg::kOnAppShareCreated, created.ToString(), false, ms::kUnforcedPool);
  std::string notice;
  // This notice is what makes the viewer open its view. It goes out last, when the capture runs
  // and its id is known.
  CUserCmdSerializer::BuildScreenCapNotice(sessionId, deviceId, ownId, viewer, notice);
  SendIMData(notice);
}

void CAppShareIMStrategy::StopScreenCapture() {
  m_pCore->Invoke(hubrix::msg::kCloseScreenCapture, "");
  std::string deviceId;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The swap takes the id for the event below and leaves the member empty, so a view request
    // still under way finds nothing to open.
    deviceId.swap(m_szScreenCapID);
    m_bOwnCapture = false;
  }
  ParamXml destroyed;
  destroyed.AddString(deviceId);
  m_pCore->Post(hubrix::msg::kOnAppShareDestroyed, destroyed.ToString(), false, ms::kUnforcedPool);
}

void CAppShareIMStrategy::StopViewing(std::int64_t host, std::int32_t customData) {
  std::string deviceId;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Taken out under the lock as in StopScreenCapture, so that the hook gets the id of the view
    // to close after the lock is released.
    deviceId.swap(m_szScreenCapID);
    m_bOwnCapture = false;
  }
  if (m_videoHook) m_videoHook(false, host, deviceId, customData);
}

void CAppShareIMStrategy::SendIMData(const std::string& bytes) { ms::SendIMData(m_pCore, bytes); }

void CAppShareIMStrategy::Subscribe(std::int64_t userId, bool on) {
  // The address of this object goes along as the subscriber, and NotifyIMUserStatus compares it to
  // recognise its own notices.
  ms::Subscribe(m_pCore, userId, on, this);
}

void CAppShareIMStrategy::PostSession(int eventId, const std::string& sessionId) {
  ParamXml list;
  list.AddString(sessionId);
  m_pCore->Post(eventId, list.ToString(), false, ms::kUnforcedPool);
}

void CAppShareIMStrategy::PostEnvelope(const QuarvMessage& envelope) { PostQuarvMessage(envelope, m_pCore); }
