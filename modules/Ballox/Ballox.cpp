/*
 * Carries votes between the bus and a vote server: requests from the bus go out as serialized
 * messages on the vote's connection, and what the server sends comes back as bus events. Channels
 * are known by vote id, and votes on the same server share a connection. m_channels holds the ids
 * that were asked for and decides whether a channel may be opened again, while a separately locked
 * proxy map leads from an id to its connection. One heartbeat covers the connections: an open
 * starts it, received data feeds it, and its expiry replaces those that are up. CreateVoteChannel
 * has to come before a vote's other requests, since SendMediaData drops bytes for an id without a
 * proxy.
 */
#include "Ballox.h"

#include <map>
#include <memory>
#include <vector>

#include "ProtoUtil.h"
#include "VoteCmdSerializer.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "palvo/Log.h"
#include "palvo/LogController.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;

constexpr int kUnforcedPool = 1;  // not read: posts are not forced

// Null reads as an empty string; building a std::string from a null pointer is undefined.
std::string Text(const char* text) { return text ? text : ""; }

// Copies by size, not up to a terminator, so zero bytes inside the question survive. Null data or
// a size of zero or less gives an empty string.
std::string BytesText(hubrix::Bytes bytes) {
  if (bytes.data == nullptr || bytes.size <= 0) return {};
  return std::string(reinterpret_cast<const char*>(bytes.data), static_cast<std::size_t>(bytes.size));
}

// Level 5 and up. Callers ask first, so that the debug text is not built when nobody reads it.
bool DetailOn() { return CLogController::getInstance()->GetOutputLevel() > 4; }

}  // namespace

CBallox::CBallox() { PALVO_LOG_DETAIL("CBallox this = %p", static_cast<void*>(this)); }

CBallox::~CBallox() = default;

bool CBallox::RegisterMessages() {
  using hubrix::MakeHandler;
  const int pool = hubrix::pool::kCore;
  CGlobalController::Initialize(m_core);
  CMediaController::Initialize(m_core);
  const Fundara::HandlerEntry rows[] = {
      {msg::kCreateVoteChannel, MakeHandler<&CBallox::CreateVoteChannel>(pool), "CBallox::CreateVoteChannel",
       pool},
      {msg::kCloseVoteChannel, MakeHandler<&CBallox::CloseVoteChannel>(pool), "CBallox::CloseVoteChannel",
       pool},
      {msg::kInitVote, MakeHandler<&CBallox::InitVote>(pool), "CBallox::InitVote", pool},
      {msg::kVoteChangeContent, MakeHandler<&CBallox::ModifyVoteContent>(pool), "CBallox::ModifyVoteContent",
       pool},
      {msg::kVoteChangeStatus, MakeHandler<&CBallox::ModifyVoteStatus>(pool), "CBallox::ModifyVoteStatus",
       pool},
      {msg::kVoteSendAnswer, MakeHandler<&CBallox::Vote>(pool), "CBallox::Vote", pool},
      {msg::kVoteChangeTotalUserCount, MakeHandler<&CBallox::ModifyVoteTotalUserCount>(pool),
       "CBallox::ModifyVoteTotalUserCount", pool},
      {msg::kHeartBeatSend,
       MakeHandler<&CBallox::SendHeartBeat>(pool),
       "CBallox::SendHeartBeat",
       pool,
       {ballox::kMediaType}},
      {msg::kHeartBeatOverTime,
       MakeHandler<&CBallox::OnHeartBeatOverTime>(pool),
       "CBallox::OnHeartBeatOverTime",
       pool,
       {ballox::kMediaType}},
  };
  // Comes after both controllers have m_core, because a handler can be called as soon as its row
  // is registered.
  m_handlers.Register(m_core, this, rows);
  return true;
}

// The order matters. With the handlers gone no new request comes in; m_bStopped then makes the
// connection callbacks return early, so a close reported during the teardown sends no heartbeat
// stop.
void CBallox::OnUninitialize() {
  m_handlers.Unregister();
  CMediaController::Uninitialize();
  CGlobalController::Uninitialize();
  m_bStopped = true;
  {
    // The lock ends with this block, before the connections close: a callback still inside
    // WantsChannel needs the same mutex and could otherwise never finish.
    std::lock_guard<std::mutex> lock(m_channelMutex);
    m_channels.clear();
  }
  // Once this returns no connection calls back into this object.
  CloseAllConnections();
}

void CBallox::InvokeHeartBeat(int msgId) {
  ParamXml list;
  list.AddCString(ballox::kHeartBeatKey);
  m_core->Invoke(msgId, list.ToString());
}

void CBallox::PostEvent(int msgId, const std::string& params) {
  m_core->Post(msgId, params, false, kUnforcedPool);
}

// Tells whether the vote was asked for and not closed since, not whether it is connected: the id
// goes in before the connection is made and stays while it is down.
bool CBallox::WantsChannel(const std::string& voteId) {
  std::lock_guard<std::mutex> lock(m_channelMutex);
  return m_channels.count(voteId) > 0;
}

// Channels.

int CBallox::CreateVoteChannel(const char* sMediaID, const char* sIP, std::int32_t nPort) {
  const std::string voteId = Text(sMediaID);
  const std::string ip = Text(sIP);
  if (m_bStopped) return 0;
  // Checked before the id is recorded, so a refused request leaves nothing for
  // reCreateMediaChannel to bring back. The result is 0 here too; only the log tells a refusal
  // from a success.
  if (voteId.empty() || ip.empty() || nPort <= 0) {
    PALVO_LOG_ERROR("CBallox::CreateVoteChannel refused: sMediaID = '%s' server %s:%d", voteId.c_str(),
                    ip.c_str(), nPort);
    return 0;
  }
  PALVO_LOG_DETAIL("CBallox::CreateVoteChannel sMediaID = %s sIP = %s nPort = %d", voteId.c_str(), ip.c_str(),
                   nPort);
  {
    // Recorded before connecting: if the connection fails at once, reCreateMediaChannel must
    // already find the id here, or it would leave the channel down.
    std::lock_guard<std::mutex> lock(m_channelMutex);
    m_channels.insert(voteId);
  }
  // A vote that has a channel already keeps it; one to the same server
  // shares its connection.
  createMediaChannelLocked(voteId, ip, nPort, true, false, IO_SERVICE_TCP);
  return 0;
}

int CBallox::CloseVoteChannel(const char* sMediaID) {
  const std::string voteId = Text(sMediaID);
  PALVO_LOG_DETAIL("CBallox::CloseVoteChannel sMediaID = %s", voteId.c_str());
  {
    // Erased before the channel closes, so that a reconnect arriving in between finds the vote
    // unwanted and does not open it again.
    std::lock_guard<std::mutex> lock(m_channelMutex);
    m_channels.erase(voteId);
  }
  // The heartbeat goes on: it serves every vote channel left.
  closeMediaChannel(voteId);
  return 0;
}

void CBallox::reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) {
  // Closed meanwhile by 194: it stays closed.
  if (m_bStopped || !WantsChannel(sMediaID)) return;
  PALVO_LOG_DETAIL("CBallox::reCreateMediaChannel sMediaID = %s sIP = %s nPort = %d", sMediaID.c_str(),
                   sIP.c_str(), nPort);
  createMediaChannelLocked(sMediaID, sIP, nPort, true, false, IO_SERVICE_TCP);
}

// The flag is all that differs from vGetReleaseData: true applies for the vote's route, false
// gives it up. The user id is read at each call, so a channel opened again applies with the id
// current at that moment.
void CBallox::vGetConnectData(const std::string& sMediaID, std::string& out) {
  out = VoteCmdSerializer::BuildRouterTable(true, GetUserID(), sMediaID);
}

void CBallox::vGetReleaseData(const std::string& sMediaID, std::string& out) {
  out = VoteCmdSerializer::BuildRouterTable(false, GetUserID(), sMediaID);
}

void CBallox::vOnOpenOK(const std::string& sMediaID, CMediaProxy*) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CBallox::vOnOpenOK sMediaID = %s", sMediaID.c_str());
  // The timer module keys it by the media type's name: one heartbeat for
  // every vote connection, started once.
  ParamXml start;
  // Posted at every open, which also brings the heartbeat back after vOnCloseConnect or
  // OnHeartBeatOverTime has stopped it.
  start.AddInt(ballox::kMediaType)
      .AddInt(ballox::kHeartBeatPeriod)
      .AddInt(ballox::kHeartBeatMisses)
      .AddPointer(nullptr);
  m_core->Post(msg::kHeartBeatStart, start.ToString(), false, kUnforcedPool);
}

void CBallox::vOnCloseConnect(CMediaProxy* pProxy) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CBallox::vOnCloseConnect %p", static_cast<void*>(pProxy));
  InvokeHeartBeat(msg::kHeartBeatStop);
}

// Heartbeat.

int CBallox::SendHeartBeat(const char*) {
  // Built once and sent on every connection. The argument goes unread, because the registration
  // already filters on ballox::kMediaType.
  const std::string beat = VoteCmdSerializer::BuildHeartBeat();
  SendDataToAllProxies(beat.data(), static_cast<int>(beat.size()));
  return 0;
}

int CBallox::OnHeartBeatOverTime(const char*) {
  // Stopped before anything is replaced; vOnOpenOK starts it again once a new connection is open.
  InvokeHeartBeat(msg::kHeartBeatStop);
  PALVO_LOG(3, "CBallox::OnHeartBeatOverTime: the vote connections are opened again");
  MediaProxyMap* map = nullptr;
  // The call points map at the shared proxy map, which may be used only while hold lives, here
  // until the method returns.
  std::unique_ptr<CMutexProxy> hold(LockMediaProxyMap(map));
  // Each connection that is up, with its votes; one still opening keeps
  // what it has queued.
  std::vector<CMediaProxyRef> silent;
  std::map<CMediaProxy*, std::vector<std::string>> votes;
  // Groups the votes by connection. With votes a and b on connection P and c on Q, votes becomes
  // P: a, b and Q: c, and silent holds P and Q.
  for (const auto& [voteId, proxy] : *map) {
    if (!proxy || !proxy->IsConnected()) continue;
    std::vector<std::string>& ids = votes[proxy.get()];
    // An empty list means the connection is met for the first time, so it enters silent once
    // however many votes share it.
    if (ids.empty()) silent.push_back(proxy);
    ids.push_back(voteId);
  }
  // Under the lock throughout: an operation sent from here on waits on the
  // new connection behind its route applies.
  for (const CMediaProxyRef& old : silent) {
    // Address and votes come from the connection and the copied lists, not from the map, whose
    // entries are about to go. The reference in silent keeps the old connection alive through this
    // loop.
    const std::string ip = old->GetIP();
    const int port = old->GetPort();
    // Has to come before the votes are opened again: a vote that still had its entry would keep
    // the silent connection, and others to that server would share it.
    RemoveProxyEntries(old.get());
    // The map's lock is already held, hence createMediaChannel and not the Locked variant used
    // elsewhere. For votes a and b, a opens the new connection and b joins it.
    for (const std::string& voteId : votes[old.get()])
      createMediaChannel(voteId, ip, port, true, false, IO_SERVICE_TCP);
    old->CloseConnect();
  }
  return 0;
}

// Requests.

void CBallox::SendMediaData(const std::string& voteId, const std::string& bytes) {
  // hold keeps the proxy locked until the bytes are handed over. Without a proxy the message is
  // logged and dropped: it is not kept for a later channel, and the caller is not told.
  CMediaProxy* proxy = nullptr;
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(voteId, proxy));
  if (!proxy) {
    PALVO_LOG_ERROR("CBallox::SendMediaData pMediaProxy == NULL... sMediaID = %s", voteId.c_str());
    return;
  }
  proxy->vSendData(bytes.data(), static_cast<int>(bytes.size()));
}

// Posts no event itself; kOnVoteCreated follows when the server sends the INIT message to
// vOnRecvNetData.
int CBallox::InitVote(const char* szVoteID, std::int32_t nVoteStatus, const char* szVoteSubject,
                      std::int32_t nTotalUserCount, hubrix::Bytes question) {
  const std::string voteId = Text(szVoteID);
  SendMediaData(voteId, VoteCmdSerializer::BuildInitVote(voteId, nVoteStatus, Text(szVoteSubject),
                                                         nTotalUserCount, BytesText(question)));
  return 0;
}

int CBallox::ModifyVoteContent(const char* szVoteID, const char* szVoteSubject, hubrix::Bytes question) {
  const std::string voteId = Text(szVoteID);
  const std::string subject = Text(szVoteSubject);
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_VOTE_MODIFYVOTE_REQUEST sVoteID = %s, sVoteSubject = %s",
                   voteId.c_str(), subject.c_str());
  // No event here: the GUI sees the content when the server sends it back.
  SendMediaData(voteId, VoteCmdSerializer::BuildModifyVoteContent(voteId, subject, BytesText(question)));
  return 0;
}

int CBallox::ModifyVoteStatus(const char* szVoteID, std::int32_t nVoteStatus) {
  const std::string voteId = Text(szVoteID);
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_VOTE_MODIFYVOTESTATUS_REQUEST sVoteID = %s, eVoteStatus = %d",
                   voteId.c_str(), nVoteStatus);
  // The event goes out before the request and does not depend on it: the GUI gets the new status
  // even if the vote has no channel. A status message from the server posts the same event again.
  ParamXml event;
  event.AddString(voteId).AddInt(nVoteStatus);
  PostEvent(msg::kOnVoteStatusChanged, event.ToString());
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_VOTE_MODIFYVOTESTATUS_RESPONSE sVoteID = %s, eVoteStatus = %d",
                   voteId.c_str(), nVoteStatus);
  SendMediaData(voteId, VoteCmdSerializer::BuildModifyVoteStatus(voteId, nVoteStatus));
  return 0;
}

int CBallox::ModifyVoteTotalUserCount(const char* szVoteID, std::int32_t nTotalUserCount) {
  const std::string voteId = Text(szVoteID);
  PALVO_LOG_DETAIL(
      "UI-->CLIENT MSG_UI_VOTE_MODIFYVOTETOTALUSERCOUNT_REQUEST sVoteID = %s, nTotalUserCount = %d",
      voteId.c_str(), nTotalUserCount);
  // Local event first, then the request, as in ModifyVoteStatus.
  ParamXml event;
  event.AddString(voteId).AddInt(nTotalUserCount);
  PostEvent(msg::kOnVoteTotalUserCountChanged, event.ToString());
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_VOTE_MODIFYVOTETOTALUSERCOUNT_RESPONSE sVoteID = %s, nTotalUserCount = %d",
      voteId.c_str(), nTotalUserCount);
  SendMediaData(voteId, VoteCmdSerializer::BuildModifyVoteTotalUserCount(voteId, nTotalUserCount));
  return 0;
}

int CBallox::Vote(const char* szVoteID, const char* szAnswersXml) {
  const std::string voteId = Text(szVoteID);
  const std::string answer = Text(szAnswersXml);
  PALVO_LOG_DETAIL("UI--> MSG_UI_VOTE_VOTE_REQUEST sVoteID = %s, sAnswer = %s", voteId.c_str(),
                   answer.c_str());
  // Read once, so the local event and the message to the server name the same user.
  const std::int64_t me = GetUserID();
  ParamXml event;
  event.AddString(voteId).AddLongLong(me).AddString(answer);
  PostEvent(msg::kOnVoteRecvAnswer, event.ToString());
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_VOTE_VOTE_RESPONSE sVoteID = %s", voteId.c_str());
  SendMediaData(voteId, VoteCmdSerializer::BuildVote(voteId, me, answer));
  return 0;
}

// Receiving.

void CBallox::vOnRecvNetData(CMediaProxy*, const char* data, int length) {
  if (m_bStopped) return;
  // Whatever arrives shows that the vote server is alive.
  InvokeHeartBeat(msg::kHeartBeatRecv);
  MVoteTransMessage message;
  // Fields that do not parse stay unset: damaged bytes read as an empty message.
  if (length < 0 || !message.ParsePartialFromArray(data, length)) message.Clear();
  // Tests that the field is present, not its value. A beat has done its work by feeding the
  // heartbeat above.
  if (message.has_bheartbeat()) return;
  if (DetailOn()) {
    CLogController::getInstance()->debugRecv("CBallox::vOnRecvNetData mVoteTranseMsg.DebugString() = " +
                                             palvo::proto::RedactedDebugString(message));
  }
  const std::string& voteId = message.smediaid();
  // One event for each answer in the list, and none for an empty list. The lambda refers to
  // message and voteId, so it must not outlive this call.
  auto postAnswers = [&] {
    for (const MVoteAnswerMessage& answer : message.mvoteanswermsglist()) {
      ParamXml event;
      event.AddString(voteId).AddLongLong(answer.nuserid()).AddString(answer.sanswer());
      PostEvent(msg::kOnVoteRecvAnswer, event.ToString());
    }
  };
  // An unset field would read as the enum's default and be taken for a real operation. Damaged
  // bytes, cleared above, end here as well.
  if (!message.has_evoteopertype()) return;
  switch (message.evoteopertype()) {
    case EVOTEOPERTYPE_INIT: {
      PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_VOTE_CREATEVOTE_RESPONSE sVoteID = %s", voteId.c_str());
      ParamXml event;
      event.AddString(voteId)
          .AddString(message.svotesubject())
          .AddInt(VoteCmdSerializer::ReadStatus(message))
          .AddInt(message.ntotalusercount())
          .AddBytes(message.squestionxml().data(), static_cast<int>(message.squestionxml().size()));
      PostEvent(msg::kOnVoteCreated, event.ToString());
      // After kOnVoteCreated, so the GUI knows the vote before its answers: an INIT with two
      // answers gives one created event, then two answer events.
      postAnswers();
      break;
    }
    case EVOTEOPERTYPE_MODIFYVOTESTATUS: {
      ParamXml event;
      event.AddString(voteId).AddInt(VoteCmdSerializer::ReadStatus(message));
      PostEvent(msg::kOnVoteStatusChanged, event.ToString());
      break;
    }
    case EVOTEOPERTYPE_MODIFYVOTECONTENT: {
      PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_VOTE_MODIFYVOTE_RESPONSE sVoteID = %s", voteId.c_str());
      ParamXml event;
      event.AddString(voteId)
          .AddString(message.svotesubject())
          .AddBytes(message.squestionxml().data(), static_cast<int>(message.squestionxml().size()));
      PostEvent(msg::kOnVoteContentChanged, event.ToString());
      break;
    }
    case EVOTEOPERTYPE_MODIFYVOTETOTALUSERCOUNT: {
      ParamXml event;
      event.AddString(voteId).AddInt(message.ntotalusercount());
      PostEvent(msg::kOnVoteTotalUserCountChanged, event.ToString());
      break;
    }
    case EVOTEOPERTYPE_VOTE:
      postAnswers();
      break;
  }
}

void CBallox::vOnWriteDataOK(CMediaProxy*, const char* data, int length) {
  // The level is checked first because the parse below serves only the log.
  if (!DetailOn() || length < 0) return;
  MVoteTransMessage message;
  if (!message.ParsePartialFromArray(data, length)) return;
  // Heartbeats and route messages are left out, so the log shows the vote operations.
  if (message.has_bheartbeat() || message.has_mroutertablemsg()) return;
  CLogController::getInstance()->debugSend("CBallox::vOnWriteDataOK " +
                                           palvo::proto::RedactedDebugString(message));
}
