/*
 * Runs the own screen share and follows another member's. CreateScreenCapture starts the capture,
 * asks for its device id, and then tells the GUI, the channel and the video strategy; StopOwnShare
 * undoes this for both a close request and leaving the conference. OnRecvConfMediaMsg does the
 * same bookkeeping for a share announced over the channel, which ScreencapStartView opens for
 * viewing. All of them share one device id, its owner and the viewer's custom value, so a new
 * share overwrites the record of the one before.
 */
#include "ScreenCapConfStrategy.h"

#include <cstring>

#include "ConfCmdSerializer.h"
#include "Moterra.h"
#include "OwnVideoDevices.h"
#include "VideoConfStrategy.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;

// Makes a null text from the bus an empty string, since building a std::string from a null pointer
// is undefined.
std::string ShareText(const char* text) { return text ? text : ""; }

}  // namespace

CScreenCapConfStrategy::CScreenCapConfStrategy() = default;

CScreenCapConfStrategy::~CScreenCapConfStrategy() = default;

void CScreenCapConfStrategy::Initialize(CoreInterface* core) {
  using hubrix::MakeHandler;
  m_core = core;
  CGlobalController::Initialize(core);
  if (core == nullptr) return;
  const int pool = hubrix::pool::kCore;
  const Fundara::HandlerEntry rows[] = {
      {msg::kAppShareCreate, MakeHandler<&CScreenCapConfStrategy::CreateScreenCapture>(pool),
       "CScreenCapConfStrategy::CreateScreenCapture", pool},
      {msg::kAppShareDestroy, MakeHandler<&CScreenCapConfStrategy::CloseScreenCapture>(pool),
       "CScreenCapConfStrategy::CloseScreenCapture", pool},
      {msg::kAppShareSetLevel, MakeHandler<&CScreenCapConfStrategy::SetScreenCaptureLevel>(pool),
       "CScreenCapConfStrategy::SetScreenCaptureLevel", pool},
      {msg::kAppShareStartView, MakeHandler<&CScreenCapConfStrategy::ScreencapStartView>(pool),
       "CScreenCapConfStrategy::ScreencapStartView", pool},
      {msg::kAppShareSetProcessID, MakeHandler<&CScreenCapConfStrategy::SetScreenCapturePID>(pool),
       "CScreenCapConfStrategy::SetScreenCapturePID", pool},
      {msg::kNotifyConfUserStatus, MakeHandler<&CScreenCapConfStrategy::NotifyConfUserStatus>(pool),
       "CScreenCapConfStrategy::NotifyConfUserStatus", pool},
  };
  m_handlers.Register(core, this, rows);
}

void CScreenCapConfStrategy::Uninitialize() {
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
}

void CScreenCapConfStrategy::Post(int msgId, const std::string& params) {
  if (m_core) m_core->Post(msgId, params, false, hubrix::pool::kCore);
}

// Invokes at once instead of queueing as Post does. CreateScreenCapture depends on that: it reads
// its buffer as soon as the call returns.
void CScreenCapConfStrategy::Send(int msgId, const std::string& params) {
  if (m_core) m_core->Invoke(msgId, params);
}

void CScreenCapConfStrategy::Announce(std::int64_t nGroupID, const std::string& sDevID,
                                      std::int32_t eMgrOperType) {
  std::string notice;
  // A notice that cannot be built is logged and dropped; the caller carries on with its remaining
  // steps.
  if (ConfCmdSerializer::BuildScreenCapTransMsg(sDevID, nGroupID, GetUserID(), eMgrOperType, notice) !=
      ConfBuildStatus::kOk) {
    PALVO_LOG_ERROR("CScreenCapConfStrategy: no screen-share notice for %s", sDevID.c_str());
    return;
  }
  ParamXml list;
  list.AddLongLong(nGroupID).AddBytes(notice.data(), static_cast<int>(notice.size()));
  Post(msg::kSendGroupMediaMsg, list.ToString());
}

void CScreenCapConfStrategy::PostDestroyed(const std::string& sDevID) {
  ParamXml list;
  list.AddString(sDevID);
  Post(msg::kOnAppShareDestroyed, list.ToString());
}

int CScreenCapConfStrategy::CreateScreenCapture(std::int32_t nGroupType, std::int64_t nGroupID,
                                                std::int32_t nProcessID, std::int32_t nMonitorIndex) {
  PALVO_LOG_DETAIL(
      "UI-->CLIENT CScreenCapConfStrategy::CreateScreenCapture nGroupID = %lld nProcessID = %d "
      "nMonitorIndex = %d",
      static_cast<long long>(nGroupID), nProcessID, nMonitorIndex);
  ParamXml create;
  create.AddInt(nProcessID).AddInt(nMonitorIndex);
  // The capture must be requested before its name is, because the id read below belongs to the
  // capture made here.
  Send(msg::kCreateScreenCapture, create.ToString());
  char buffer[moterra::kScreenCapIDSize] = {};
  ParamXml name;
  name.AddBytes(buffer, moterra::kScreenCapIDSize);
  Send(msg::kGetScreenCapDevName, name.ToString());
  // The length is bounded by the buffer, so an id that fills all 256 bytes without a terminator is
  // still read within it. The buffer starts zeroed, so if nothing is written the id is empty.
  const std::string deviceId(buffer, strnlen(buffer, sizeof buffer));
  if (deviceId.empty()) {
    // No capture: the GUI leaves its sharing state and nobody hears of a
    // share without a picture.
    PALVO_LOG_ERROR("CScreenCapConfStrategy: the video module made no screen capture; nothing is shared");
    // Closes the capture although no id came back, then reports an empty id as destroyed. The
    // fields and the video strategy are not touched on this path.
    Send(msg::kCloseScreenCapture, "");
    PostDestroyed(deviceId);
    return 0;
  }
  const std::int64_t own = GetUserID();
  ParamXml created;
  created.AddInt(nGroupType).AddLongLong(nGroupID).AddLongLong(own).AddString(deviceId);
  Post(msg::kOnAppShareCreated, created.ToString());
  Announce(nGroupID, deviceId, EMGROPERTYPE_CREATE);
  m_sScreenCapDevID = deviceId;
  m_nScreenCapUserID = own;
  // Tells the video strategy which device is the own share; StopOwnShare takes this back with an
  // empty id.
  if (m_video) m_video->SetOwnScreenShare(deviceId);
  return 0;
}

void CScreenCapConfStrategy::StopOwnShare(const std::string& sDevID) {
  Send(msg::kCloseScreenCapture, "");
  PostDestroyed(sDevID);
  Announce(m_nConfGroupID, sDevID, EMGROPERTYPE_DESTROY);
  // onExitConf passes m_sScreenCapDevID itself by reference, so sDevID may be this very string.
  // Clearing it has to wait until the GUI and the channel have been given the id.
  m_sScreenCapDevID.clear();
  m_nScreenCapUserID = 0;
  if (m_video) m_video->SetOwnScreenShare("");
}

int CScreenCapConfStrategy::CloseScreenCapture(const char* szVideoDeviceID) {
  PALVO_LOG_DETAIL("UI-->CLIENT CScreenCapConfStrategy::CloseScreenCapture %s",
                   ShareText(szVideoDeviceID).c_str());
  StopOwnShare(ShareText(szVideoDeviceID));
  return 0;
}

// The device id is ignored, here and in SetScreenCapturePID: the request carries the new value
// alone.
int CScreenCapConfStrategy::SetScreenCaptureLevel(const char*, std::int32_t nLevel) {
  ParamXml list;
  list.AddInt(nLevel);
  Send(msg::kSetScreenCaptureLevel, list.ToString());
  return 0;
}

int CScreenCapConfStrategy::SetScreenCapturePID(const char*, std::int32_t nProcessID) {
  ParamXml list;
  list.AddInt(nProcessID);
  Send(msg::kSetScreenCapturePID, list.ToString());
  return 0;
}

int CScreenCapConfStrategy::ScreencapStartView(std::int32_t nGroupType, std::int64_t nGroupID,
                                               std::int64_t nHostUserID, const char* szVideoDeviceID,
                                               std::int32_t nCustomData) {
  // Kept for the matching close: OnRecvConfMediaMsg hands the same value back to the video
  // strategy when the share ends.
  m_nCustomData = nCustomData;
  if (m_video == nullptr) return 0;
  const std::string deviceId = ShareText(szVideoDeviceID);
  // A share is opened as a camera, and it must be closed with that same type, as
  // OnRecvConfMediaMsg does.
  m_video->OpenVideoDevice(nGroupType, nGroupID, moterra::kVideoTypeCamera, nHostUserID, deviceId.c_str(),
                           nCustomData);
  return 0;
}

void CScreenCapConfStrategy::OnRecvConfMediaMsg(const MConfTransMessage& message) {
  if (message.econftype() != CONFMSGTYPE_SCREENCAP) return;
  const std::string& deviceId = message.mscreencapmsg().smediaid();
  if (message.mscreencapmsg().emgropertype() == EMGROPERTYPE_CREATE) {
    // The owner is taken from the device id and not from a sender field: "77:3" gives user 77, and
    // an id without a leading number gives 0.
    m_nScreenCapUserID = moterra::DeviceOwner(deviceId);
    m_sScreenCapDevID = deviceId;
    ParamXml created;
    created.AddInt(moterra::kConfGroupType)
        .AddLongLong(m_nConfGroupID)
        .AddLongLong(m_nScreenCapUserID)
        .AddString(deviceId);
    Post(msg::kOnAppShareCreated, created.ToString());
    return;
  }
  // Every operation other than create is handled as the end of the share.
  PostDestroyed(deviceId);
  // The close needs the stored owner, id and custom value, so it must run before the three fields
  // are reset below.
  if (m_video)
    m_video->CCloseVideoDevice(moterra::kConfGroupType, m_nConfGroupID, moterra::kVideoTypeCamera,
                               m_nScreenCapUserID, m_sScreenCapDevID.c_str(), m_nCustomData);
  m_sScreenCapDevID.clear();
  m_nScreenCapUserID = 0;
  m_nCustomData = 0;
}

int CScreenCapConfStrategy::NotifyConfUserStatus(std::int64_t nUserID) {
  // DeviceOwner returns 0 for an id without an owner, so without the test of nUserID a notice for
  // user 0 would match such a share. On a match just the GUI is told; the stored share remains.
  if (!m_sScreenCapDevID.empty() && nUserID != 0 && moterra::DeviceOwner(m_sScreenCapDevID) == nUserID)
    PostDestroyed(m_sScreenCapDevID);
  return 0;
}

void CScreenCapConfStrategy::onExitConf(std::int64_t) {
  const std::int64_t own = GetUserID();
  // With no share the stored owner is 0, and so is a user id that is not set. The test of own
  // keeps these two zeros from counting as an own share to stop.
  if (own != 0 && m_nScreenCapUserID == own) StopOwnShare(m_sScreenCapDevID);
}
