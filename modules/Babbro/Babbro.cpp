/*
 * Carries chat records between the core's messages and the media connections. Outgoing data waits
 * in m_pending, by media id and sequence id, until OnReceipt removes it or NotifyOverTime finds it
 * too old; either way a send result is posted. Incoming records are parsed, classified,
 * acknowledged and checked for repeats, and for a registered account live ones may be held until
 * the offline messages have ended. RegisterMessages starts a timer that NotifyOverTime starts
 * again after each sweep. The wanted channels, the pending messages and the held messages each
 * have their own mutex.
 */
#include "Babbro.h"

#include <algorithm>
#include <memory>
#include <set>

#include "DroppableProxy.h"
#include "ModuleEntry.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

PALVO_MODULE_ENTRY(CBabbro)

namespace {

namespace msg = hubrix::msg;

constexpr int kUnforcedPool = 1;       // not read: posts are not forced
constexpr int kRegisteredAccount = 1;  // EACCOUNTTYPE_REGISTER

// Handler arguments arrive as raw pointers, and building a std::string from null is undefined
// behaviour, so null becomes an empty string here.
std::string Text(const char* text) { return text ? text : ""; }

// The length a received message's data is reported with: nDataLen when it
// fits the data, else the data's own size.
int DataLength(const MChatTransMessage& record) {
  // For 10 bytes of data, an nDataLen of 4 gives 4, while 12, -1 or a missing field gives 10.
  // DeliverChatMessage passes the result to AddBytes with the data's pointer, so it must not
  // exceed the size.
  const int size = static_cast<int>(record.sdata().size());
  if (!record.has_ndatalen() || record.ndatalen() < 0 || record.ndatalen() > size) return size;
  return record.ndatalen();
}

}  // namespace

// The UUID makes the timer key unique to this object. NotifyOverTime compares against it to tell
// the sweep from the expiry of a watch, which comes in under another key.
CBabbro::CBabbro() : m_sweepKey("CBabbro::sweep:" + CreateUUIDString()) {
  PALVO_LOG_DETAIL("CBabbro this = %p", static_cast<void*>(this));
}

CBabbro::~CBabbro() { PALVO_LOG_DETAIL("~CBabbro this = %p", static_cast<void*>(this)); }

// The order matters: the two controllers are initialized before the handlers are registered,
// because a handler may be called as soon as it is known and uses the connections. The sweep
// starts last, because its expiry comes back through the kTimerOverTime row.
bool CBabbro::RegisterMessages() {
  using hubrix::MakeHandler;
  const int pool = hubrix::pool::kCore;
  CGlobalController::Initialize(m_core);
  CMediaController::Initialize(m_core);
  const Fundara::HandlerEntry rows[] = {
      {msg::kChatSendBinaryMessage, MakeHandler<&CBabbro::SendBinaryMessage>(pool),
       "CBabbro::SendBinaryMessage", pool},
      {msg::kEndTransFile, MakeHandler<&CBabbro::OnBinaryMsgFileTransFinish>(pool),
       "CBabbro::OnBinaryMsgFileTransFinish", pool},
      {msg::kOnFileTransFailure, MakeHandler<&CBabbro::OnBinaryMsgFileTransError>(pool),
       "CBabbro::OnBinaryMsgFileTransError", pool},
      {msg::kCreateChatChannel, MakeHandler<&CBabbro::OpenChatChannel>(), "CBabbro::createMediaChannel",
       pool},
      {msg::kCloseChatChannel, MakeHandler<&CBabbro::CloseChatChannel>(pool), "CBabbro::CloseChatChannel",
       pool},
      {msg::kSendChatData, MakeHandler<&CBabbro::vSendMediaData>(pool), "CBabbro::vSendMediaData", pool},
      {msg::kRecvOffLineMessage, MakeHandler<&CBabbro::vOnRecvOffLineMessage>(pool),
       "CBabbro::vOnRecvOffLineMessage", pool},
      {msg::kHeartBeatSend,
       MakeHandler<&CBabbro::SendHeartBeat>(pool),
       "CBabbro::SendHeartBeat",
       pool,
       {babbro::kMediaType}},
      {msg::kHeartBeatOverTime,
       MakeHandler<&CBabbro::OnHeartBeatOverTime>(pool),
       "CBabbro::OnHeartBeatOverTime",
       pool,
       {babbro::kMediaType}},
      {msg::kTimerOverTime,
       MakeHandler<&CBabbro::NotifyOverTime>(),
       "CBabbro::NotifyOverTime",
       pool,
       {babbro::kMediaType}},
      {msg::kChatMonitorRecvBinary, MakeHandler<&CBabbro::MonitorRecv>(pool), "CBabbro::MonitorRecv", pool},
  };
  m_handlers.Register(m_core, this, rows);
  StartSweep();
  return true;
}

void CBabbro::OnUninitialize() {
  m_handlers.Unregister();
  CMediaController::Uninitialize();
  CGlobalController::Uninitialize();
  // Set before the connections close: vOnOpenOK, vOnCloseConnect, vOnRecvNetData and
  // reCreateMediaChannel return at once when they see it, so a connection that goes down here is
  // not opened again.
  m_bStopped = true;
  // Once this returns no connection calls back into this object.
  CloseAllConnections();
}

// Serves kHeartBeatStop and kHeartBeatRecv, which take the same single key. kHeartBeatStart needs
// the period and the allowed misses too and is posted from vOnOpenOK.
void CBabbro::InvokeHeartBeat(int msgId) {
  ParamXml list;
  list.AddCString(babbro::kHeartBeatKey);
  m_core->Invoke(msgId, list.ToString());
}

// The key and the object pointer given here come back to NotifyOverTime as its two arguments. One
// start covers one round, so the sweep goes on only because NotifyOverTime calls this again.
void CBabbro::StartSweep() {
  ParamXml list;
  list.AddInt(babbro::kMediaType).AddString(m_sweepKey).AddInt(1).AddPointer(this);
  m_core->Invoke(msg::kTimerStart, list.ToString());
}

void CBabbro::onLoginSuccess() { CMediaController::onLoginSuccess(); }

void CBabbro::onSignalDisConnect() {
  PALVO_LOG_DETAIL("CBabbro::onSignalDisConnect() .....");
  {
    std::lock_guard<std::mutex> lock(m_heldMutex);
    // The offline phase begins anew: live messages are held again until the next offline end.
    // Messages held already stay in the queue.
    m_bOffLineEnd = false;
  }
  {
    std::lock_guard<std::mutex> lock(m_channelMutex);
    // The wanted channels are forgotten before the connections are closed, so that an attempt to
    // reopen one in between is refused by WantsChannel. Pending messages are kept.
    m_channels.clear();
  }
  CloseAllMediaChannels();
}

// Tells whether the core still wants the channel, not whether it is connected. An entry is made in
// OpenChatChannel before the connection is tried and goes with a close or a lost signalling
// connection.
bool CBabbro::WantsChannel(const std::string& mediaId) {
  std::lock_guard<std::mutex> lock(m_channelMutex);
  return m_channels.count(mediaId) > 0;
}

// Returns 0 whether the channel is opened or refused; a refusal for bad arguments shows only in
// the log, and one after the stop not even there.
int CBabbro::OpenChatChannel(const char* szMediaID, const char* szIP, std::int32_t nPort) {
  const std::string mediaId = Text(szMediaID);
  const std::string ip = Text(szIP);
  if (m_bStopped) return 0;
  if (mediaId.empty() || ip.empty() || nPort <= 0) {
    PALVO_LOG_ERROR("CBabbro::createMediaChannel refused: media id '%s' server %s:%d", mediaId.c_str(),
                    ip.c_str(), nPort);
    return 0;
  }
  PALVO_LOG_DETAIL("CBabbro::createMediaChannel szMediaID = %s %s:%d", mediaId.c_str(), ip.c_str(), nPort);
  {
    std::lock_guard<std::mutex> lock(m_channelMutex);
    // Noted before joining, so that a connection lost while it is being set up already counts as
    // wanted and can be reopened. A second open of the same media id replaces the address.
    m_channels[mediaId] = {ip, nPort};
  }
  JoinChannel(mediaId, ip, nPort);
  return 0;
}

void CBabbro::JoinChannel(const std::string& mediaId, const std::string& ip, int port) {
  MediaProxyMap* map = nullptr;
  // The map stays locked to the end of the method, so that what the look-up by address found still
  // holds when the channel is created, and the proxy stays valid while messages are sent on it.
  std::unique_ptr<CMutexProxy> hold(LockMediaProxyMap(map));
  // A connection that is already up carries the pending messages now; a new
  // one carries them from vOnOpenOK.
  const bool shared = FindProxyByAddress(ip, port) != nullptr;
  // The look-up above has to come before this call, since afterwards the new connection itself
  // would be found at the address. Without that distinction, a new connection that came up quickly
  // could get the pending list twice, from here and from vOnOpenOK.
  createMediaChannel(mediaId, ip, port);
  CMediaProxy* proxy = FindProxyOfMediaID(mediaId);
  if (shared && proxy && proxy->IsConnected()) SendPendingList(mediaId, proxy);
}

void CBabbro::reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) {
  // Closed meanwhile (158 or a lost signalling connection): it stays closed.
  if (m_bStopped || !WantsChannel(sMediaID)) return;
  PALVO_LOG_DETAIL("CBabbro::reCreateMediaChannel sMediaID = %s %s:%d", sMediaID.c_str(), sIP.c_str(), nPort);
  JoinChannel(sMediaID, sIP, nPort);
}

int CBabbro::CloseChatChannel(const char* szMediaID) {
  const std::string mediaId = Text(szMediaID);
  PALVO_LOG_DETAIL("CBabbro::CloseChatChannel szMediaID = %s", mediaId.c_str());
  {
    std::lock_guard<std::mutex> lock(m_channelMutex);
    // Forgotten before the channel is closed: if the media runtime tries to reopen it meanwhile,
    // reCreateMediaChannel finds it unwanted.
    m_channels.erase(mediaId);
  }
  // Pending messages of the media id stay: they fail by time-out unless the
  // channel comes back.
  if (closeMediaChannel(mediaId)) StopHeartBeatIfIdle(nullptr);
  return 0;
}

// <except> is a connection that is going down but may still be in the map and call itself
// connected; it does not count as alive. Null leaves none out.
void CBabbro::StopHeartBeatIfIdle(CMediaProxy* except) {
  {
    MediaProxyMap* map = nullptr;
    // The lock lasts only for this block, so the core is not called below while the map is locked.
    std::unique_ptr<CMutexProxy> hold(LockMediaProxyMap(map));
    for (const auto& [mediaId, proxy] : *map)
      if (proxy && proxy.get() != except && proxy->IsConnected()) return;
  }
  // The timer module keeps one heartbeat per media type: it stops only when
  // no chat connection is left to keep alive.
  InvokeHeartBeat(msg::kHeartBeatStop);
}

// Builds the request that applies for one media id in the current user's name; vGetReleaseData
// builds its counterpart, which differs only in the router type.
void CBabbro::vGetConnectData(const std::string& sMediaID, std::string& out) {
  MChatTransMessage apply;
  MRouterTableMessage* table = apply.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  table->set_nuserid(GetUserID());
  table->add_smediaidlist(sMediaID);
  table->set_bserver(false);
  // The partial form skips protobuf's check for required fields, so the record is written even
  // with fields left unset.
  out = apply.SerializePartialAsString();
}

void CBabbro::vGetReleaseData(const std::string& sMediaID, std::string& out) {
  MChatTransMessage release;
  MRouterTableMessage* table = release.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_RELEASE);
  table->set_nuserid(GetUserID());
  table->add_smediaidlist(sMediaID);
  table->set_bserver(false);
  out = release.SerializePartialAsString();
}

void CBabbro::vOnOpenOK(const std::string& sMediaID, CMediaProxy*) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CBabbro::vOnOpenOK sMediaID = %s", sMediaID.c_str());
  ParamXml start;
  start.AddInt(babbro::kMediaType)
      .AddInt(babbro::kHeartBeatPeriod)
      .AddInt(babbro::kHeartBeatMisses)
      .AddPointer(nullptr);
  m_core->Post(msg::kHeartBeatStart, start.ToString(), false, kUnforcedPool);
  MediaProxyMap* map = nullptr;
  std::unique_ptr<CMutexProxy> hold(LockMediaProxyMap(map));
  // Every connected channel is served, not only <sMediaID>, because several media ids can share
  // the connection that has just opened. Messages still waiting for a receipt on other live
  // connections therefore go out again as well.
  for (const auto& [mediaId, proxy] : *map)
    if (proxy && proxy->IsConnected()) SendPendingList(mediaId, proxy.get());
}

void CBabbro::vOnCloseConnect(CMediaProxy* pProxy) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CBabbro::vOnCloseConnect %p", static_cast<void*>(pProxy));
  StopHeartBeatIfIdle(pProxy);
}

// Both kinds, the HTTP tunnel and the direct connection, are wrapped in DroppableProxy, since
// OnHeartBeatOverTime cuts connections through DropConnection.
CMediaProxy* CBabbro::CreateMediaProxy(bool bUseFilter) {
  if (IsProxyOn()) return new palvo::media::DroppableProxy<CHttpTunnelMediaProxy>(this, bUseFilter);
  return new palvo::media::DroppableProxy<CMediaProxy>(this, bUseFilter);
}

int CBabbro::SendHeartBeat(const char*) {
  MChatTransMessage beat;
  beat.set_bheartbeat(true);
  const std::string bytes = beat.SerializePartialAsString();
  SendDataToAllProxies(bytes.data(), static_cast<int>(bytes.size()));
  return 0;
}

int CBabbro::OnHeartBeatOverTime(const char*) {
  PALVO_LOG(3, "CBabbro::OnHeartBeatOverTime: the chat connections are dropped and reopened");
  // Dead links are dropped as if the server had closed them: the media
  // runtime then reopens their channels.
  MediaProxyMap* map = nullptr;
  std::unique_ptr<CMutexProxy> hold(LockMediaProxyMap(map));
  // Media ids that share a connection lead to the same proxy, and the set lets each be dropped
  // once: three ids over two connections give two drops.
  std::set<CMediaProxy*> dropped;
  for (const auto& [mediaId, proxy] : *map)
    if (proxy && dropped.insert(proxy.get()).second) palvo::media::DropConnection(proxy.get());
  return 0;
}

// Sending.

int CBabbro::vSendMediaData(std::int32_t nGroupType, std::int64_t nGroupID, std::int32_t nDataType,
                            const char* szMediaID, std::int64_t nSrcUserID, std::int64_t nDstUserID,
                            const char* szSeqID, hubrix::Bytes data) {
  const std::string mediaId = Text(szMediaID);
  // Empty data is allowed and queued like any other; a negative size, or a null pointer with a
  // size, is refused before assign could read from it. A refused call posts no send result.
  if (data.size < 0 || (data.size > 0 && data.data == nullptr)) return 0;
  PALVO_LOG_DETAIL("CBabbro::vSendMediaData sMediaID = %s sSeqID = %s nLen = %d", mediaId.c_str(),
                   Text(szSeqID).c_str(), data.size);
  if (mediaId.empty()) {
    PALVO_LOG_ERROR("CBabbro::vSendMediaData without a media id, sSeqID = %s", Text(szSeqID).c_str());
    return 0;
  }
  PendingChatMessage message;
  message.groupType = nGroupType;
  message.dataType = nDataType;
  message.groupId = nGroupID;
  message.fromId = nSrcUserID;
  message.toId = nDstUserID;
  message.seqId = Text(szSeqID);
  message.data.assign(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size));
  QueueAndSend(mediaId, std::move(message));
  return 0;
}

// The message is stored before it is sent, so that its receipt, however fast, finds the entry.
// Within a media id the sequence id identifies a message.
void CBabbro::QueueAndSend(const std::string& mediaId, PendingChatMessage message) {
  std::string bytes;
  {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    std::vector<PendingChatMessage>& list = m_pending[mediaId];
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const PendingChatMessage& item) { return item.seqId == message.seqId; });
    if (it != list.end()) {
      // A repeat restarts the count; the data goes out again.
      it->age = 1;
      // Built from the stored entry, so a repeat sends the data of the first call; what the
      // repeated call brought is discarded.
      bytes = BuildDataMessage(mediaId, *it);
    } else {
      message.age = 1;
      // Has to come before the move into the list, which leaves <message> without its contents.
      bytes = BuildDataMessage(mediaId, message);
      list.push_back(std::move(message));
    }
  }
  CMediaProxy* proxy = nullptr;
  // The pending mutex has been released by now. JoinChannel and vOnOpenOK lock the map first and
  // then reach for the pending mutex in SendPendingList, so holding both here in the opposite
  // order could deadlock.
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(mediaId, proxy));
  // Otherwise it goes out when the channel comes up.
  if (proxy && proxy->IsConnected()) proxy->vSendData(bytes.data(), static_cast<int>(bytes.size()));
}

std::string CBabbro::BuildDataMessage(const std::string& mediaId, const PendingChatMessage& message) {
  MChatTransMessage record;
  record.set_smediaid(mediaId);
  // A number outside the enum is left unset rather than cast, so whoever reads the record sees the
  // field's default. The group type below is treated the same way.
  if (ECHATDATATYPE_IsValid(message.dataType))
    record.set_echatdatatype(static_cast<ECHATDATATYPE>(message.dataType));
  if (EGROUPTYPE_IsValid(message.groupType))
    record.set_egrouptype(static_cast<EGROUPTYPE>(message.groupType));
  // The record names the logged-in user as its sender, whatever fromId says; fromId is kept for
  // PostSendResult.
  record.set_nsrcuserid(GetUserID());
  record.set_ndstuserid(message.toId);
  record.set_ngroupid(message.groupId);
  record.set_sdata(message.data);
  record.set_ndatalen(static_cast<std::int32_t>(message.data.size()));
  record.set_sseqid(message.seqId);
  return record.SerializePartialAsString();
}

// The caller holds the map lock, which keeps <proxy> alive, and has checked that it is connected.
// Messages go out in the order they were queued and stay in the list with their age unchanged,
// since sending alone proves nothing about arrival.
void CBabbro::SendPendingList(const std::string& mediaId, CMediaProxy* proxy) {
  std::lock_guard<std::mutex> lock(m_pendingMutex);
  auto it = m_pending.find(mediaId);
  if (it == m_pending.end()) return;
  for (const PendingChatMessage& message : it->second) {
    const std::string bytes = BuildDataMessage(mediaId, message);
    proxy->vSendData(bytes.data(), static_cast<int>(bytes.size()));
  }
}

// Posts the same fields in the same order as OnReceipt, so that whoever handles the message reads
// success and failure alike; only the source differs, the stored message here and the receipt
// there.
void CBabbro::PostSendResult(const PendingChatMessage& message, int result) {
  ParamXml list;
  list.AddInt(message.groupType)
      .AddLongLong(message.groupId)
      .AddLongLong(message.fromId)
      .AddLongLong(message.toId)
      .AddString(message.seqId)
      .AddInt(result);
  m_core->Post(msg::kOnChatSendTextMesasgeResult, list.ToString(), false, kUnforcedPool);
}

// Receiving.

void CBabbro::LogDropped(const char* what, const MChatTransMessage& record) {
  int suppressed = 0;
  // A flood of bad records must not fill the log: when Allow refuses, nothing is written, and
  // <suppressed> gives the next line its "more" count.
  if (!m_droppedLog.Allow(suppressed)) return;
  PALVO_LOG(2,
            "CBabbro dropped a chat record (%s): sMediaID = %s src = %lld dst = %lld sSeqID = %s (%d more)",
            what, record.smediaid().c_str(), static_cast<long long>(record.nsrcuserid()),
            static_cast<long long>(record.ndstuserid()), record.sseqid().c_str(), suppressed);
}

void CBabbro::vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) {
  if (m_bStopped) return;
  MChatTransMessage record;
  // A negative length is parsed as 0; cast directly to std::size_t, -1 would become a huge size
  // and the parser would read far past the data.
  if (!palvo::proto::Parse(data, static_cast<std::size_t>(length > 0 ? length : 0), record)) {
    LogDropped("does not parse", record);
    return;
  }
  // Any traffic shows the server is alive.
  InvokeHeartBeat(msg::kHeartBeatRecv);
  const char* reason = "";
  const babbro::RecordKind kind = babbro::ClassifyRecord(record, GetUserID(), &reason);
  if (kind == babbro::RecordKind::kHeartbeat) return;
  if (kind == babbro::RecordKind::kDrop) {
    LogDropped(reason, record);
    return;
  }
  {
    // A record counts only if its media id belongs to the connection that brought it; otherwise a
    // receipt on one connection could remove a message pending on another. The lock ends with this
    // block, before the handlers below take their own.
    CMediaProxy* own = nullptr;
    std::unique_ptr<CMutexProxy> hold(LockMediaProxy(record.smediaid(), own));
    if (own != pProxy) {
      LogDropped("no channel of this media id on the connection", record);
      return;
    }
  }
  if (kind == babbro::RecordKind::kReceipt) {
    OnReceipt(record);
    return;
  }
  const std::string receipt = babbro::MakeReceipt(record).SerializePartialAsString();
  // Sent before the repeat check in OnDataMessage, so that a sender whose first receipt was lost
  // gets another one. A message that is then held has thus been acknowledged before the UI hears
  // of it.
  pProxy->vSendData(receipt.data(), static_cast<int>(receipt.size()));
  OnDataMessage(record, true);
}

void CBabbro::OnReceipt(const MChatTransMessage& receipt) {
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_CHAT_SENDTEXTRESULT_RESPONSE sSeqID = %s", receipt.sseqid().c_str());
  ParamXml list;
  list.AddInt(receipt.egrouptype())
      .AddLongLong(receipt.ngroupid())
      .AddLongLong(receipt.nsrcuserid())
      .AddLongLong(receipt.ndstuserid())
      .AddString(receipt.sseqid())
      .AddInt(babbro::kResultOk);
  {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    auto it = m_pending.find(receipt.smediaid());
    if (it != m_pending.end()) {
      std::vector<PendingChatMessage>& items = it->second;
      auto item = std::find_if(items.begin(), items.end(),
                               [&](const PendingChatMessage& m) { return m.seqId == receipt.sseqid(); });
      if (item != items.end()) {
        PALVO_LOG_DETAIL("vOnChatRecvOK sMediaID = %s sSeq = %s", receipt.smediaid().c_str(),
                         receipt.sseqid().c_str());
        items.erase(item);
        // A media id without pending messages leaves the map, so that m_pending does not grow with
        // every channel ever used. The iterator is not used after this.
        if (items.empty()) m_pending.erase(it);
      }
    }
  }
  // Also for a message that failed already or that this module does not know.
  m_core->Post(msg::kOnChatSendTextMesasgeResult, list.ToString(), false, kUnforcedPool);
}

void CBabbro::OnDataMessage(const MChatTransMessage& record, bool live) {
  // Kept locked during delivery too, so that a release of the held messages is complete before
  // another message is looked at. A record with an empty sequence id cannot be recognized as a
  // repeat and is treated as new.
  std::lock_guard<std::mutex> lock(m_heldMutex);
  // A repeat (a resend after a reconnect, a repeated 159) was acknowledged
  // again; it is not delivered twice.
  if (!record.sseqid().empty() && !m_recent.Add(record.smediaid(), record.sseqid())) {
    PALVO_LOG_DETAIL("CBabbro: repeat of sMediaID = %s sSeqID = %s not delivered again",
                     record.smediaid().c_str(), record.sseqid().c_str());
    return;
  }
  // Holding lets the offline messages reach the UI first; those come in with <live> false and are
  // never held themselves. Accounts of another type do not wait.
  const bool hold =
      live && !m_bOffLineEnd && GetAccountType() == kRegisteredAccount && m_held.size() < babbro::kMaxHeld;
  if (!hold) {
    DeliverChatMessage(record);
    return;
  }
  // The sweeps are counted from the moment the queue stops being empty, so an earlier wait does
  // not shorten this one.
  if (m_held.empty()) m_heldSweeps = 0;
  m_held.push_back(record);
  m_heldBytes += record.ByteSizeLong();
  std::size_t early = 0;
  // With a bound of 100 bytes and records of 60 and 30 held, a new one of 25 makes 115: the 60 is
  // delivered and 55 remain. A record that is larger than the bound by itself goes out at once,
  // after all those before it.
  while (m_heldBytes > m_heldByteBound && !m_held.empty()) {
    DeliverOldestHeldLocked();
    ++early;
  }
  if (early > 0)
    PALVO_LOG(3, "CBabbro: over %zu bytes held before the offline end; the oldest %zu delivered early",
              m_heldByteBound, early);
}

// The caller holds m_heldMutex and has checked that the queue is not empty; front() on an empty
// one is undefined.
void CBabbro::DeliverOldestHeldLocked() {
  const MChatTransMessage record = std::move(m_held.front());
  m_held.pop_front();
  // The counter is unsigned, so subtracting more than it holds would wrap to a huge value and make
  // OnDataMessage empty the queue. With 40 counted and a record of 50, the min gives 0.
  m_heldBytes -= std::min(m_heldBytes, record.ByteSizeLong());
  DeliverChatMessage(record);
}

void CBabbro::ReleaseHeldLocked() {
  while (!m_held.empty()) DeliverOldestHeldLocked();
  m_heldBytes = 0;
  m_heldSweeps = 0;
}

void CBabbro::DeliverChatMessage(const MChatTransMessage& record) {
  switch (record.echatdatatype()) {
    case CHATDATATYPE_TEXT: {
      const int length = DataLength(record);
      PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_CHAT_RECVTEXT_RESPONSE nLen = %d sSeqID = %s", length,
                       record.sseqid().c_str());
      ParamXml list;
      list.AddInt(record.egrouptype())
          .AddLongLong(record.ngroupid())
          .AddLongLong(record.nsrcuserid())
          .AddLongLong(record.ndstuserid())
          .AddLongLong(record.ntime())
          .AddString(record.sseqid())
          .AddBytes(record.sdata().data(), length);
      m_core->Post(msg::kOnChatRecvTextMessage, list.ToString(), false, kUnforcedPool);
      break;
    }
    case CHATDATATYPE_PICTURE:
    case CHATDATATYPE_AUDIO:
      vOnRecvBinaryMsg(record);
      // The true reports that the message arrived; NotifyOverTime passes false for a watch whose
      // time ran out.
      FinishMonitor(record.echatdatatype(), record.sseqid(), true);
      break;
    default:
      break;
  }
}

int CBabbro::vOnRecvOffLineMessage(hubrix::Bytes data) {
  MDBMediaMessage message;
  if (data.size < 0 || !palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), message) ||
      !message.has_mofflinechatmsg()) {
    PALVO_LOG_ERROR("CBabbro::vOnRecvOffLineMessage dropped %d bytes that are no offline chat", data.size);
    return 0;
  }
  const MOffLineChatMessage& offline = message.mofflinechatmsg();
  // An end mark is handled before any chat data, so a record packed into the same message is not
  // read.
  if (offline.bofflineend()) {
    std::lock_guard<std::mutex> lock(m_heldMutex);
    PALVO_LOG_DETAIL("CBabbro: offline messages ended, %zu held delivered", m_held.size());
    // Set under the same lock as the release, so the next live message finds the flag, is
    // delivered directly, and comes after those that were held.
    m_bOffLineEnd = true;
    ReleaseHeldLocked();
    return 0;
  }
  // The stated length can only shorten the data: for 20 bytes, 12 gives 12, while 30 or a negative
  // number leaves 20.
  std::size_t length = offline.schatinfo().size();
  if (offline.has_nchatinfolen() && offline.nchatinfolen() >= 0 &&
      static_cast<std::size_t>(offline.nchatinfolen()) < length)
    length = static_cast<std::size_t>(offline.nchatinfolen());
  MChatTransMessage record;
  if (!palvo::proto::Parse(offline.schatinfo().data(), length, record)) {
    LogDropped("offline record does not parse", record);
    return 0;
  }
  const char* reason = "";
  // Only data records are accepted on this path; a heartbeat or receipt is dropped. Unlike
  // vOnRecvNetData, nothing is sent back for an accepted one.
  if (babbro::ClassifyRecord(record, GetUserID(), &reason) != babbro::RecordKind::kData) {
    LogDropped(reason, record);
    return 0;
  }
  OnDataMessage(record, false);
  return 0;
}

// The sweep.

int CBabbro::NotifyOverTime(const char* key, void* owner) {
  // <owner> is the pointer StartSweep handed to the timer, so expiries meant for another object
  // are ignored. Once stopped, the method returns before it can start the timer again, which ends
  // the sweeps.
  if (owner != this || m_bStopped) return 0;
  const std::string name = Text(key);
  {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    for (auto it = m_pending.begin(); it != m_pending.end();) {
      std::vector<PendingChatMessage>& items = it->second;
      for (auto item = items.begin(); item != items.end();) {
        // A message enters the queue with age 1 and fails when the count exceeds the limit: with a
        // limit of 3, the ages 2 and 3 pass and the third count, reaching 4, fails it.
        if (++item->age <= babbro::kMaxPendingAge) {
          ++item;
          continue;
        }
        PALVO_LOG_DETAIL(
            "CLIENT-->UI MSG_UI_CHAT_SENDTEXTRESULT_RESPONSE ERR_CHAT_SENDMESSAGE sMediaID = %s sSeq = %s",
            it->first.c_str(), item->seqId.c_str());
        // Posted before the erase, which destroys the item that is read here.
        PostSendResult(*item, babbro::kResultNoReceipt);
        item = items.erase(item);
      }
      // Both branches yield the next entry; advancing an iterator after its entry was erased would
      // be undefined.
      it = items.empty() ? m_pending.erase(it) : std::next(it);
    }
  }
  // Any other key leaves the method here without StartSweep; otherwise each watch that expired
  // would begin a second chain of sweeps next to the first.
  if (name != m_sweepKey) {
    // A watch's expiry, or the late one of a watch that ended meanwhile.
    FinishMonitor(0, name, false);
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(m_heldMutex);
    m_recent.Sweep();
    // The offline messages did not end in time: what is held goes now, and
    // later live messages are no longer held.
    if (!m_held.empty() && ++m_heldSweeps >= babbro::kHoldSweeps) {
      PALVO_LOG(3, "CBabbro: no offline end after %d sweeps; %zu held messages delivered",
                babbro::kHoldSweeps, m_held.size());
      // Stays true until onSignalDisConnect clears it, so an offline end that arrives late finds
      // nothing more to release.
      m_bOffLineEnd = true;
      ReleaseHeldLocked();
    }
  }
  StartSweep();
  return 0;
}

// Tests.

std::size_t CBabbro::PendingCount() {
  // Counts messages, not media ids: two ids with 2 and 3 messages give 5.
  std::lock_guard<std::mutex> lock(m_pendingMutex);
  std::size_t n = 0;
  for (const auto& [mediaId, items] : m_pending) n += items.size();
  return n;
}

std::size_t CBabbro::HeldCount() {
  // Waits while a delivery is under way, since that keeps this mutex throughout; the count is
  // therefore never taken halfway through a release.
  std::lock_guard<std::mutex> lock(m_heldMutex);
  return m_held.size();
}

std::size_t CBabbro::BinaryCount() {
  std::lock_guard<std::mutex> lock(m_binaryMutex);
  return m_binaries.size();
}

std::size_t CBabbro::MonitorCount() {
  std::lock_guard<std::mutex> lock(m_monitorMutex);
  return m_monitors.size();
}
