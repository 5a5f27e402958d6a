/*
 * Keeps one database connection for the logged-in user and relays its messages between the bus and
 * the server. A media configuration opens the channel, vGetConnectData supplies the announcement
 * and vOnOpenOK starts the heartbeat; from then on SendDBMediaMsg carries bytes out and
 * vOnRecvNetData carries them in. A close or a heartbeat time-out ends the connection, and
 * reCreateMediaChannel opens it again. Bus handlers and network hooks run on different threads and
 * share the proxy map, reached under its lock, and m_bStopped, which turns late network events
 * away.
 */
#include "Storvik.h"

#include <memory>

#include "DroppableProxy.h"
#include "ModuleEntry.h"
#include "ProtoPeek.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "palvo/Log.h"
#include "palvo/LogController.h"
#include "util/ParamXml.h"

PALVO_MODULE_ENTRY(CStorvik)

namespace {

constexpr int kUnforcedPool = 1;  // not read: posts are not forced

bool DetailOn() { return CLogController::getInstance()->GetOutputLevel() > 4; }

void PostBytes(CoreInterface* core, int msgId, const char* data, int length) {
  ParamXml list;
  list.AddBytes(data, length);
  core->Post(msgId, list.ToString(), false, kUnforcedPool);
}

}  // namespace

CStorvik::CStorvik() = default;

CStorvik::~CStorvik() = default;

// The controllers receive the core before the rows are registered, because a handler may run as
// soon as its row is in the table.
bool CStorvik::RegisterMessages() {
  using hubrix::MakeHandler;
  namespace msg = hubrix::msg;
  const int pool = hubrix::pool::kCore;
  CGlobalController::Initialize(m_core);
  CMediaController::Initialize(m_core);
  // The heartbeat ids serve other media channels too, so their rows carry media type 7 as a
  // filter.
  const Fundara::HandlerEntry rows[] = {
      {msg::kSendDBMediaMsg, MakeHandler<&CStorvik::SendDBMediaMsg>(), "CStorvik::SendDBMediaMsg", pool},
      {msg::kHeartBeatSend,
       MakeHandler<&CStorvik::SendHeartBeat>(pool),
       "CStorvik::SendHeartBeat",
       pool,
       {storvik::kMediaType}},
      {msg::kHeartBeatOverTime,
       MakeHandler<&CStorvik::OnHeartBeatOverTime>(pool),
       "CStorvik::OnHeartBeatOverTime",
       pool,
       {storvik::kMediaType}},
  };
  m_handlers.Register(m_core, this, rows);
  return true;
}

// The order matters: handlers go first so that no new bus call starts, and the flag is set before
// the connections close, so that the resulting close events neither invoke the heartbeat stop nor
// open the channel again.
void CStorvik::OnUninitialize() {
  m_handlers.Unregister();
  CMediaController::Uninitialize();
  CGlobalController::Uninitialize();
  m_bStopped = true;
  // Once this returns no connection calls back into this object.
  CloseAllConnections();
}

// Stop and receive notices name the channel by its text key, whereas the start in vOnOpenOK passes
// the number 7.
void CStorvik::InvokeHeartBeat(int msgId) {
  ParamXml list;
  list.AddCString(storvik::kHeartBeatKey);
  m_core->Invoke(msgId, list.ToString());
}

void CStorvik::onLoginSuccess() { CMediaController::onLoginSuccess(); }

void CStorvik::onSignalDisConnect() {
  PALVO_LOG_DETAIL("CStorvik::onSignalDisConnect() .....");
  CloseAllMediaChannels();
}

void CStorvik::onGetMediaConfig() {
  std::string ip;
  int port = 0;
  GetMediaServerAddr(storvik::kMediaType, ip, port);
  // A repeated configuration finds the channel there and opens nothing.
  createMediaChannelLocked(MediaID(), ip, port, true, true);
}

// User 5000000101 yields nuserid 5000000101 and the single media id "5000000101". No message type
// is set; vOnWriteDataOK recognises this frame by its route table instead.
void CStorvik::vGetConnectData(const std::string& sMediaID, std::string& out) {
  MDBMediaMessage apply;
  MRouterTableMessage* table = apply.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  table->set_nuserid(GetUserID());
  // An account type that the enum does not define leaves the field unset.
  if (EACCOUNTTYPE_IsValid(GetAccountType()))
    table->set_eaccounttype(static_cast<EACCOUNTTYPE>(GetAccountType()));
  table->add_smediaidlist(sMediaID);
  table->set_bserver(false);
  out = apply.SerializeAsString();
}

// Runs after a re-opening too, so the heartbeat is started afresh and the group report is
// announced again.
void CStorvik::vOnOpenOK(const std::string& sMediaID, CMediaProxy*) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CStorvik::vOnOpenOK sMediaID = %s", sMediaID.c_str());
  ParamXml start;
  start.AddInt(storvik::kMediaType)
      .AddInt(storvik::kHeartBeatPeriod)
      .AddInt(storvik::kHeartBeatMisses)
      .AddPointer(nullptr);
  m_core->Post(hubrix::msg::kHeartBeatStart, start.ToString(), false, kUnforcedPool);
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_IM_GETGROUPSINFOBEGIN_RESPONSE");
  m_core->Post(hubrix::msg::kOnGroupReportAllBegin, "", false, kUnforcedPool);
}

// Returns 0 whether the bytes were sent or dropped. Nothing is kept for later: a message that
// finds no channel is lost.
int CStorvik::SendDBMediaMsg(hubrix::Bytes data) {
  if (data.size < 0 || (data.size > 0 && data.data == nullptr)) return 0;
  const std::string mediaId = MediaID();
  CMediaProxy* proxy = nullptr;
  // The lock is held until the method returns, so the proxy cannot be taken out of the map between
  // the look-up and vSendData.
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(mediaId, proxy));
  if (!proxy) {
    PALVO_LOG_ERROR("CStorvik::SendDBMediaMsg pMediaProxy == NULL...");
    return 0;
  }
  proxy->vSendData(reinterpret_cast<const char*>(data.data), data.size);
  return 0;
}

void CStorvik::vOnRecvNetData(CMediaProxy*, const char* data, int length) {
  if (m_bStopped) return;
  // Whatever arrives shows that the service is alive.
  InvokeHeartBeat(hubrix::msg::kHeartBeatRecv);
  palvo::proto::ArenaMessage<MDBMediaMessage> arenaMessage;
  MDBMediaMessage& message = *arenaMessage;
  const palvo::proto::ParseResult parsed =
      palvo::proto::Parse(data, static_cast<std::size_t>(length > 0 ? length : 0), message);
  if (!parsed) {
    int suppressed = 0;
    // The count of lines held back goes into the next line logged, so dropped messages stay
    // accounted for.
    if (m_parseErrors.Allow(suppressed)) {
      PALVO_LOG(2,
                "CStorvik::vOnRecvNetData dropped %d bytes that do not parse as MDBMediaMessage: %s (%d more "
                "dropped)",
                length, parsed.detail.c_str(), suppressed);
    }
    return;
  }
  if (message.edbmessagetype() == EDBMSGTYPE_HEARTBEAT) return;
  if (DetailOn()) {
    CLogController::getInstance()->debugRecv(
        "pMDBMediaMessage.DebugString() = " + palvo::proto::RedactedDebugString(message) + " \n");
  }
  ParamXml list;
  list.AddBytes(data, length);
  m_core->Invoke(hubrix::msg::kRecvDBMediaMsg, list.ToString());
  if (message.edbmessagetype() == EDBMSGTYPE_OFFLINEFILE) {
    // Partial serialization does not insist on required fields; a message without the file part is
    // still posted, with no bytes.
    const std::string file = message.mofflinefilemsg().SerializePartialAsString();
    PostBytes(m_core, hubrix::msg::kNotifyOfflineFile, file.data(), static_cast<int>(file.size()));
  } else if (message.edbmessagetype() == EDBMSGTYPE_OFFLINECHAT) {
    PostBytes(m_core, hubrix::msg::kRecvOffLineMessage, data, length);
  }
}

void CStorvik::vOnWriteDataOK(CMediaProxy*, const char* data, int length) {
  if (!DetailOn()) return;
  MDBMediaMessage message;
  if (!palvo::proto::Parse(data, static_cast<std::size_t>(length > 0 ? length : 0), message)) return;
  if (message.edbmessagetype() == EDBMSGTYPE_HEARTBEAT || message.has_mroutertablemsg()) return;
  CLogController::getInstance()->debugSend("CStorvik::vOnWriteDataOK " +
                                           palvo::proto::RedactedDebugString(message));
}

int CStorvik::SendHeartBeat(const char*) {
  MDBMediaMessage beat;
  beat.set_edbmessagetype(EDBMSGTYPE_HEARTBEAT);
  const std::string bytes = beat.SerializeAsString();
  SendDataToAllProxies(bytes.data(), static_cast<int>(bytes.size()));
  return 0;
}

// Nothing is opened here: dropping the connection leads to reCreateMediaChannel, and vOnOpenOK
// then restarts the heartbeat that is stopped here.
int CStorvik::OnHeartBeatOverTime(const char*) {
  InvokeHeartBeat(hubrix::msg::kHeartBeatStop);
  // A dead link is dropped so that it is re-opened, as after a server close.
  CMediaProxy* proxy = nullptr;
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(MediaID(), proxy));
  if (proxy) palvo::media::DropConnection(proxy);
  return 0;
}

void CStorvik::vOnCloseConnect(CMediaProxy*) {
  if (m_bStopped) return;
  InvokeHeartBeat(hubrix::msg::kHeartBeatStop);
}

void CStorvik::reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CStorvik::reCreateMediaChannel sMediaID = %s sIP = %s nPort = %d", sMediaID.c_str(),
                   sIP.c_str(), nPort);
  createMediaChannelLocked(sMediaID, sIP, nPort, true, true);
}

// Both kinds are wrapped in DroppableProxy because OnHeartBeatOverTime hands the proxy to
// DropConnection. The proxy setting is read at each creation, so a re-opened channel follows a
// changed setting.
CMediaProxy* CStorvik::CreateMediaProxy(bool bUseFilter) {
  if (IsProxyOn()) return new palvo::media::DroppableProxy<CHttpTunnelMediaProxy>(this, bUseFilter);
  return new palvo::media::DroppableProxy<CMediaProxy>(this, bUseFilter);
}
