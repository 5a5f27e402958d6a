/*
 * Sends and receives text messages over a media channel of its own. The channel is opened by a
 * database answer, not by the login itself: OnRecvDBMediaMsg waits for a base description with an
 * SMS account and calls OpenChannel, which prepares m_initData for vGetConnectData to hand out on
 * connecting. SendSMS turns a recipient list into one server message, and vOnRecvNetData turns the
 * server's results and incoming texts into bus events. The proxy map and the creation of channels
 * are guarded by m_MediaProxyMutex; other modules are asked for data before it is taken.
 */
#include "Textora.h"

#include <memory>

#include "ProtoPeek.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "palvo/Log.h"
#include "palvo/LogController.h"
#include "util/ParamXml.h"
#include "xml/BufferParser.h"

namespace {

namespace msg = hubrix::msg;

constexpr int kUnforcedPool = 1;  // not read: posts are not forced

// A null text becomes an empty one, because a std::string must not be built from a null pointer.
std::string Text(const char* text) { return text ? text : ""; }

bool DetailOn() { return CLogController::getInstance()->GetOutputLevel() > 4; }

}  // namespace

CTextora::CTextora() { PALVO_LOG_DETAIL("CTextora this = %p", static_cast<void*>(this)); }

CTextora::~CTextora() = default;

bool CTextora::RegisterMessages() {
  using hubrix::MakeHandler;
  const int pool = hubrix::pool::kCore;
  CGlobalController::Initialize(m_core);
  CMediaController::Initialize(m_core);
  // Database answers come without a filter, so OnRecvDBMediaMsg has to sort them itself; the
  // heartbeat rows are limited to this channel's media type.
  const Fundara::HandlerEntry rows[] = {
      {msg::kSmsSendText, MakeHandler<&CTextora::SendSMS>(pool), "CTextora::SendSMS", pool, {BT_IM}},
      {msg::kRecvDBMediaMsg, MakeHandler<&CTextora::OnRecvDBMediaMsg>(), "CTextora::OnRecvDBMediaMsg", pool},
      {msg::kHeartBeatSend,
       MakeHandler<&CTextora::SendHeartBeat>(pool),
       "CTextora::SendHeartBeat",
       pool,
       {textora::kMediaType}},
      {msg::kHeartBeatOverTime,
       MakeHandler<&CTextora::OnHeartBeatOverTime>(pool),
       "CTextora::OnHeartBeatOverTime",
       pool,
       {textora::kMediaType}},
  };
  m_handlers.Register(m_core, this, rows);
  return true;
}

void CTextora::OnUninitialize() {
  m_handlers.Unregister();
  CMediaController::Uninitialize();
  CGlobalController::Uninitialize();
  // Set before the connections close, so that reCreateMediaChannel does not answer the closing
  // with a new channel.
  m_bStopped = true;
  // Once this returns no connection calls back into this object.
  CloseAllConnections();
}

void CTextora::InvokeHeartBeat(int msgId) {
  ParamXml list;
  list.AddCString(textora::kHeartBeatKey);
  m_core->Invoke(msgId, list.ToString());
}

// The channel.

std::string CTextora::BuildHeartBeat() {
  MSMSMessage beat;
  // The receiving side tests whether this field is present, not its value.
  beat.set_bheartbeat(true);
  return palvo::proto::SerializePartial(beat);
}

std::string CTextora::BuildInit(std::int64_t userId, std::int64_t smsId, std::int32_t smsNo) {
  MSMSMessage init;
  init.set_esmsopertype(MSMSOPERTYPE_INIT);
  MSMSINITMessage* numbers = init.mutable_msmsinitmsg();
  numbers->set_nuserid(userId);
  numbers->set_nsmsid(smsId);
  numbers->set_nsmsno(smsNo);
  return palvo::proto::SerializePartial(init);
}

// One message carries all recipients. The session id returns with the server's result and lets the
// sender of the request match it.
std::string CTextora::BuildSend(const std::vector<std::string>& numbers, std::int64_t sessionId,
                                const std::string& text) {
  MSMSMessage send;
  send.set_esmsopertype(MSMSOPERTYPE_SEND);
  MSendSMSMessage* sms = send.mutable_msendsmsmsg();
  for (const std::string& number : numbers) sms->add_nsendtotellist(number);
  sms->set_nsessionid(sessionId);
  sms->set_sdata(text);
  return palvo::proto::SerializePartial(send);
}

std::string CTextora::OwnInit() {
  MUserBaseMessage me;
  RequestIMUserBaseMessage(me);
  return BuildInit(GetUserID(), me.nsmsid(), me.nsmsno());
}

int CTextora::OnRecvDBMediaMsg(hubrix::Bytes data) {
  // Empty data passes this check; a null pointer is refused only when the size claims that bytes
  // are there.
  if (m_bStopped || data.size < 0 || (data.size > 0 && data.data == nullptr)) return 0;
  // Every DB answer passes here, a login's member lists too: the others are left unread.
  if (palvo::proto::IsOtherDBType(data.data, static_cast<std::size_t>(data.size),
                                  {EDBMSGTYPE_FRIENDDESC, EDBMSGTYPE_SMS}))
    return 0;
  MDBMediaMessage message;
  if (!message.ParsePartialFromArray(data.data, data.size)) return 0;
  if (message.edbmessagetype() == EDBMSGTYPE_FRIENDDESC) {
    const MFriendDescMessage& desc = message.mfrienddescmsg();
    // Any base description with an SMS account opens the one channel of
    // the own user.
    if (desc.edescmessagefindtype() != EDESCMESSAGEFINDTYPE_BASE || desc.muserbasemsg().nsmsid() == 0)
      return 0;
    std::string ip;
    int port = 0;
    GetMediaServerAddr(textora::kMediaType, ip, port);
    OpenChannel(ip, port);
  } else if (message.edbmessagetype() == EDBMSGTYPE_SMS) {
    // Texts can also arrive through the database channel; they take the same way out as those of
    // the SMS channel.
    if (message.msmsmsg().esmsopertype() == MSMSOPERTYPE_RECV) PostReceived(message.msmsmsg());
  }
  return 0;
}

void CTextora::OpenChannel(const std::string& ip, int port) {
  if (GetUserID() == 0) return;
  if (ip.empty() || port <= 0) {
    PALVO_LOG_DETAIL("CTextora: no SMS server in the media configuration; no channel");
    return;
  }
  const std::string mediaId = MediaID();
  {
    // This first look has its own block so that the lock is released again before OwnInit asks
    // another module.
    CMediaProxy* proxy = nullptr;
    std::unique_ptr<CMutexProxy> hold(LockMediaProxy(mediaId, proxy));
    if (proxy) return;
  }
  // The IM module is asked before the lock is taken.
  const std::string init = OwnInit();
  CMutexProxy hold(m_MediaProxyMutex);
  // The second look is needed because another thread may have opened the channel while the lock
  // was free.
  if (FindProxyOfMediaID(mediaId)) return;
  // Stored before the channel is created, since the connection may ask vGetConnectData for it from
  // then on.
  m_initData = init;
  PALVO_LOG_DETAIL("CTextora::createMediaChannel sMediaID = %s sIP = %s nPort = %d", mediaId.c_str(),
                   ip.c_str(), port);
  createMediaChannel(mediaId, ip, port, true, false, IO_SERVICE_TCP);
}

// Going through OpenChannel builds the initialisation anew, so a re-opened channel announces the
// current SMS numbers.
void CTextora::reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CTextora::reCreateMediaChannel sMediaID = %s sIP = %s nPort = %d", sMediaID.c_str(),
                   sIP.c_str(), nPort);
  // A channel of a user who is not the logged-in one any more stays closed.
  if (sMediaID != MediaID()) return;
  OpenChannel(sIP, nPort);
}

void CTextora::vGetConnectData(const std::string&, std::string& out) { out = m_initData; }

void CTextora::vOnOpenOK(const std::string& sMediaID, CMediaProxy*) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CTextora::vOnOpenOK sMediaID = %s", sMediaID.c_str());
  ParamXml start;
  start.AddInt(textora::kMediaType)
      .AddInt(textora::kHeartBeatPeriod)
      .AddInt(textora::kHeartBeatMisses)
      .AddPointer(nullptr);
  m_core->Post(msg::kHeartBeatStart, start.ToString(), false, kUnforcedPool);
}

void CTextora::vOnCloseConnect(CMediaProxy* pProxy) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CTextora::vOnCloseConnect %p", static_cast<void*>(pProxy));
  InvokeHeartBeat(msg::kHeartBeatStop);
}

// Heartbeat.

int CTextora::SendHeartBeat(const char*) {
  const std::string bytes = BuildHeartBeat();
  SendDataToAllProxies(bytes.data(), static_cast<int>(bytes.size()));
  return 0;
}

// Replaces the connection instead of waiting for the close to bring a new one. The initialisation
// is fetched before the lock is taken, as in OpenChannel.
int CTextora::OnHeartBeatOverTime(const char*) {
  InvokeHeartBeat(msg::kHeartBeatStop);
  PALVO_LOG(3, "CTextora::OnHeartBeatOverTime: the SMS connection is opened again");
  const std::string mediaId = MediaID();
  const std::string init = OwnInit();
  CMutexProxy hold(m_MediaProxyMutex);
  // The reference keeps the old proxy usable after its map entries are gone; CloseConnect still
  // needs it at the end.
  CMediaProxyRef old(FindProxyOfMediaID(mediaId));
  // One still opening keeps what it has queued.
  if (!old || !old->IsConnected()) return 0;
  const std::string ip = old->GetIP();
  const int port = old->GetPort();
  // The new channel has the same media id, so the old entry must go first or a look-up could still
  // find the dead connection.
  RemoveProxyEntries(old.get());
  // Under the lock throughout: an SMS sent from here on waits on the new
  // connection behind its initialisation.
  m_initData = init;
  createMediaChannel(mediaId, ip, port, true, false, IO_SERVICE_TCP);
  // Closed last: if this leads to reCreateMediaChannel, OpenChannel finds the new proxy in the map
  // and returns.
  old->CloseConnect();
  return 0;
}

// Sending.

bool CTextora::ReadPhoneNumbers(const char* phonesXml, std::vector<std::string>& numbers) {
  std::unique_ptr<judo::Element> root;
  try {
    // The parser reports malformed text and text that ends too early with different exceptions;
    // both mean that there is no usable list.
    root = BufferParser::Parse(phonesXml);
  } catch (const judo::ElementStream::exception::ParserError&) {
    return false;
  } catch (const judo::ElementStream::exception::IncompleteParse&) {
    return false;
  }
  // Only direct children count, and their element names are not checked. Two child elements with
  // white space between them give two numbers, in document order; a repeated number stays
  // repeated.
  for (const judo::Node* child : *root) {
    if (child->GetKind() != judo::Node::KindElement) continue;
    numbers.push_back(static_cast<const judo::Element*>(child)->GetAttrib("mobileno"));
  }
  return true;
}

// The return value is 0 even when nothing is sent; the outcome for each number arrives later as
// kOnSmsSendTextResult.
int CTextora::SendSMS(std::int64_t nSessionID, const char* szPhonesXml, const char* szText) {
  std::vector<std::string> numbers;
  if (!ReadPhoneNumbers(szPhonesXml, numbers)) {
    PALVO_LOG_ERROR("CTextora::SendSMS nSessionID = %lld: the recipient list is not XML; nothing is sent",
                    static_cast<long long>(nSessionID));
    return 0;
  }
  // The results come from the server.
  SendSMSMediaData(BuildSend(numbers, nSessionID, Text(szText)));
  return 0;
}

void CTextora::SendSMSMediaData(const std::string& bytes) {
  CMediaProxy* proxy = nullptr;
  // Held until the bytes are handed over, so OnHeartBeatOverTime cannot swap the connection in
  // between.
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(MediaID(), proxy));
  if (!proxy) {
    PALVO_LOG_ERROR("SendSMSMediaData----pMediaProxy == NULL");
    return;
  }
  if (DetailOn()) {
    MSMSMessage message;
    message.ParsePartialFromString(bytes);
    PALVO_LOG_DETAIL("CTextora::SendSMSMediaData : %s",
                     palvo::proto::RedactedShortDebugString(message).c_str());
  }
  proxy->vSendData(bytes.data(), static_cast<int>(bytes.size()));
}

// Receiving.

void CTextora::PostReceived(const MSMSMessage& message) {
  // One event goes out per text, in the order of the list; an empty list posts nothing.
  for (const MRecvSMSMessage& sms : message.mrecvsmsmsglist()) {
    PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_SMS_RECIVESMS_RESPONSE sMobilePhone = %s, sText = %snTime = %lld",
                     sms.srecvtel().c_str(), sms.sdata().c_str(), static_cast<long long>(sms.ntime()));
    ParamXml event;
    event.AddString(sms.srecvtel()).AddString(sms.sdata()).AddLongLong(sms.ntime());
    m_core->Post(msg::kOnSmsRecvText, event.ToString(), false, kUnforcedPool);
  }
}

void CTextora::vOnRecvNetData(CMediaProxy*, const char* data, int length) {
  if (m_bStopped) return;
  MSMSMessage message;
  // Fields that do not parse stay unset: damaged bytes read as an empty message.
  if (length < 0 || !message.ParsePartialFromArray(data, length)) message.Clear();
  // Comes before the message is looked at, so even damaged bytes count as a sign of life.
  InvokeHeartBeat(msg::kHeartBeatRecv);
  if (message.has_bheartbeat()) return;
  if (DetailOn()) {
    CLogController::getInstance()->debugRecv(
        "mSMSMsg.DebugString() = " + palvo::proto::RedactedDebugString(message) + " \n");
  }
  if (message.esmsopertype() == MSMSOPERTYPE_SEND) {
    const MSendSMSMessage& result = message.msendsmsmsg();
    // The server answers with the same operation type as the request. A result for session 7 with
    // two numbers becomes two events, both with session 7 and the same outcome; one without
    // numbers posts none.
    for (const std::string& number : result.nsendtotellist()) {
      PALVO_LOG_DETAIL(
          "CLIENT-->UI MSG_UI_SMS_SENDSMS_RESPONSE nSessionID = %lld, sMobilePhone = %sbResult = %d",
          static_cast<long long>(result.nsessionid()), number.c_str(), result.bresult() ? 1 : 0);
      ParamXml event;
      event.AddLongLong(result.nsessionid()).AddString(number).AddBool(result.bresult());
      m_core->Post(msg::kOnSmsSendTextResult, event.ToString(), false, kUnforcedPool);
    }
  } else if (message.esmsopertype() == MSMSOPERTYPE_RECV) {
    PostReceived(message);
  }
}
