/*
 * Opens and closes camera views in a conference, serves the own devices to other members, and
 * relays synchronised-video commands. Viewing a remote device takes two steps: the request is
 * recorded in m_OpenDeviceIDMap and sent to the server, and the channel and window follow when the
 * answer reaches OnServerOpen. In the other direction m_beOpenVideoUserIDMap lists the viewers of
 * an own device, the first of whom starts the sending and the last of whom stops it.
 * NotifyConfUserStatus and onExitConf unwind both maps without a close request from the viewer.
 * Synchronised video keeps no state in these maps; it is echoed to the GUI and announced to the
 * group.
 */
#include "VideoConfStrategy.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "ConfCmdSerializer.h"
#include "ConfUserDomainCache.h"
#include "Moterra.h"
#include "P2PNetController.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/RequestBuilders.h"

namespace {

namespace msg = hubrix::msg;

std::string VideoText(const char* text) { return text ? text : ""; }

}  // namespace

namespace moterra {

// Either sign is enough: the conference group type with group id 0 passes, and so does another
// type with a nonzero id. Only another type with id 0 is refused.
bool IsConferenceVideoRequest(std::int32_t nGroupType, std::int64_t nGroupID) {
  return nGroupType == kConfGroupType || nGroupID != 0;
}

}  // namespace moterra

CVideoConfStrategy::CVideoConfStrategy() = default;

CVideoConfStrategy::~CVideoConfStrategy() = default;

void CVideoConfStrategy::Initialize(CoreInterface* core) {
  using hubrix::MakeHandler;
  m_core = core;
  CGlobalController::Initialize(core);
  if (core == nullptr) return;
  const int pool = hubrix::pool::kCore;
  // This filter goes to the two SIP handlers, which ignore their group type argument.
  // OpenVideoDevice and CCloseVideoDevice are registered without it and check their requests with
  // IsConferenceVideoRequest.
  const Fundara::HandlerFilters conference{moterra::kBusinessConf};
  const Fundara::HandlerEntry rows[] = {
      {msg::kVideoOpenDevice, MakeHandler<&CVideoConfStrategy::OpenVideoDevice>(pool),
       "CVideoConfStrategy::OpenVideoDevice", pool},
      {msg::kVideoCloseDevice, MakeHandler<&CVideoConfStrategy::CCloseVideoDevice>(pool),
       "CVideoConfStrategy::CCloseVideoDevice", pool},
      {msg::kConfOpenSyncVideo, MakeHandler<&CVideoConfStrategy::SyncConfOpenVideo>(pool),
       "CVideoConfStrategy::SyncConfOpenVideo", pool},
      {msg::kConfCancelSyncVideo, MakeHandler<&CVideoConfStrategy::CancelSyncConfOpenVideo>(pool),
       "CVideoConfStrategy::CancelSyncConfOpenVideo", pool},
      {msg::kConfOpenSyncVideoToMobile, MakeHandler<&CVideoConfStrategy::SyncConfOpenVideoToMobile>(pool),
       "CVideoConfStrategy::SyncConfOpenVideoToMobile", pool},
      {msg::kConfCancelSyncVideoToMobile,
       MakeHandler<&CVideoConfStrategy::CancelSyncConfOpenVideoToMobile>(pool),
       "CVideoConfStrategy::CancelSyncConfOpenVideoToMobile", pool},
      {msg::kConfChangeSyncVideoPosition, MakeHandler<&CVideoConfStrategy::ChangeSyncConfOpenVideoPos>(pool),
       "CVideoConfStrategy::ChangeSyncConfOpenVideoPos", pool},
      {msg::kSipH323GroupOpenVideoToSipH323, MakeHandler<&CVideoConfStrategy::OpenVideoToSip>(pool),
       "CVideoConfStrategy::OpenVideoToSip", pool, conference},
      {msg::kSipH323GroupCloseVideoToSipH323, MakeHandler<&CVideoConfStrategy::CloseVideoToSip>(pool),
       "CVideoConfStrategy::CloseVideoToSip", pool, conference},
      {msg::kNotifyConfUserStatus, MakeHandler<&CVideoConfStrategy::NotifyConfUserStatus>(pool),
       "CVideoConfStrategy::NotifyConfUserStatus", pool},
      // The device list decides which own devices may be served.
      {msg::kOnVideoEnumDevices, MakeHandler<&CVideoConfStrategy::onGetVideoMsg>(pool),
       "CVideoConfStrategy::onGetVideoMsg", pool},
  };
  m_handlers.Register(core, this, rows);
}

void CVideoConfStrategy::Uninitialize() {
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
}

// ---- Bus helpers ----

void CVideoConfStrategy::Post(int msgId, const std::string& params) {
  if (m_core) m_core->Post(msgId, params, false, hubrix::pool::kCore);
}

void CVideoConfStrategy::Send(int msgId, const std::string& params) {
  if (m_core) m_core->Invoke(msgId, params);
}

void CVideoConfStrategy::SendMedia(int msgId, const std::string& sDevID) {
  ParamXml list;
  list.AddString(sDevID);
  Send(msgId, list.ToString());
}

void CVideoConfStrategy::SendUser(int msgId, std::int64_t nUserID) {
  ParamXml list;
  list.AddLongLong(nUserID);
  Send(msgId, list.ToString());
}

// The show flag is sent only with kSetVideoHwnd. Close messages carry three parameters, so the
// value callers pass for show has no effect there.
void CVideoConfStrategy::PostView(int msgId, std::int64_t nUserID, const std::string& sDevID,
                                  std::int32_t window, bool show) {
  ParamXml list;
  list.AddLongLong(nUserID).AddString(sDevID).AddInt(window);
  if (msgId == msg::kSetVideoHwnd) list.AddBool(show);
  Post(msgId, list.ToString());
}

// The address, port and I/O type start as empty, 0 and TCP, which stand wherever the lookup sets
// nothing. Ownership of the connection info passes on through the unique_ptr, so it must not be
// used here afterwards.
void CVideoConfStrategy::CreateChannel(const std::string& sDevID) {
  std::string ip;
  int port = 0;
  int ioType = kIOServiceTCP;
  GetMediaServerAddrAndType(moterra::kVideoMediaType, ip, port, ioType);
  HandOverConnectInfo(m_core, msg::kCreateVideoChannel, sDevID,
                      std::unique_ptr<CONNECTIONINFO>(CreateConnectInfo(ip.c_str(), port, ioType)));
}

// The bytes travel with an explicit length because a serialized message may contain zero bytes,
// which would cut a plain C string short.
void CVideoConfStrategy::Announce(std::int64_t nGroupID, const std::string& bytes) {
  ParamXml list;
  list.AddLongLong(nGroupID).AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  Send(msg::kSendGroupMediaMsg, list.ToString());
}

// Other users' server ids come from the leading digits of their cached domain: "12" gives 12.
// std::from_chars leaves serverId untouched when there is no number or it does not fit, so such a
// domain, or an empty one, gives 0.
std::int32_t CVideoConfStrategy::ServerOf(std::int64_t nUserID) const {
  if (nUserID == GetUserID()) return GetServerID();
  const std::string domain = ConfUserDomainCache::Module().GetConfUserDomain(nUserID);
  std::int32_t serverId = 0;
  std::from_chars(domain.data(), domain.data() + domain.size(), serverId);
  return serverId;
}

// ---- Entry and exit ----

void CVideoConfStrategy::onEnterConf() {
  // The device list is requested once and kept across conferences. The reply arrives later in
  // onGetVideoMsg; until then MayServe has no list to go by.
  if (m_ownDevices.Known()) return;
  ParamXml tag;
  tag.AddInt(moterra::kVideoStrategyTag);
  Post(msg::kVideoEnumDevices, tag.ToString());
}

// Releases everything the conference used, without sending close envelopes to the server. Viewers
// go first through delBeOpenVideoUserIDMap, so that each served device stops sending and closes
// its channel when its last viewer is removed.
void CVideoConfStrategy::onExitConf(std::int64_t) {
  // The loop runs over a copy because delBeOpenVideoUserIDMap erases from the viewer vectors of
  // the member map, which would invalidate the iterators of the inner loop.
  for (const auto& [device, viewers] : std::map(m_beOpenVideoUserIDMap)) {
    for (const std::int64_t viewer : viewers) delBeOpenVideoUserIDMap(device, viewer);
  }
  m_beOpenVideoUserIDMap.clear();
  for (const auto& [device, open] : m_OpenDeviceIDMap) {
    // A view still waiting for the server's answer has neither a channel nor a window to close;
    // dropping its entry is enough, and a late answer then finds nothing in OnServerOpen.
    if (!open.channelOpen) continue;
    SendMedia(msg::kCloseVideoChannel, device);
    PostView(msg::kCloseVideoHwnd, open.owner, device, open.window, false);
  }
  m_OpenDeviceIDMap.clear();
  for (const auto& [device, local] : m_LocalDeviceIDMap)
    PostView(msg::kCloseVideoHwnd, local.user, device, local.hold, false);
  m_LocalDeviceIDMap.clear();
  // Every hold is released: their view ids are free again.
  m_nNextHold = moterra::kFirstCaptureHold;
}

// The tag is ignored, so a list requested by another module refreshes the own devices as well.
int CVideoConfStrategy::onGetVideoMsg(const char* szVideosXml, std::int32_t) {
  m_ownDevices.TakeList(VideoText(szVideosXml));
  return 0;
}

// ---- Opening and closing views ----

void CVideoConfStrategy::HoldCapture(const std::string& sDevID) {
  // A device gets at most one hold, however often it is viewed or served. The hold is an extra
  // view, set with show false under an id of its own, so closing a visible window or losing the
  // last viewer does not remove it.
  if (m_LocalDeviceIDMap.count(sDevID) != 0) return;
  // Ids count downwards: if the first device gets N, the second gets N - 1. onExitConf restarts
  // the count, which is right only because it has closed the holds by then.
  const std::int32_t hold = m_nNextHold--;
  m_LocalDeviceIDMap[sDevID] = LocalDevice{GetUserID(), hold};
  PostView(msg::kSetVideoHwnd, GetUserID(), sDevID, hold, false);
}

// An own camera is shown at once, with no server involved. For another member's camera this only
// records the view and sends the request; OnServerOpen opens the channel and window when the
// answer comes.
int CVideoConfStrategy::OpenVideoDevice(std::int32_t nGroupType, std::int64_t nGroupID,
                                        std::int32_t nVideoType, std::int64_t nUserID, const char* szDeviceID,
                                        std::int32_t nCustomData) {
  if (!moterra::IsConferenceVideoRequest(nGroupType, nGroupID) || nVideoType != moterra::kVideoTypeCamera)
    return 0;
  const std::string device = VideoText(szDeviceID);
  const std::int64_t own = GetUserID();
  if (nUserID == own) {
    HoldCapture(device);
    PostView(msg::kSetVideoHwnd, own, device, nCustomData, true);
    return 0;
  }
  // The entry must exist before the request goes out, since OnServerOpen drops an answer that has
  // no entry. A second open of the same device is refused here and sends nothing.
  if (!addOpenDeviceIDMap(device, nUserID, nCustomData)) {
    PALVO_LOG(2, "addOpenDeviceIDMap bRet == false sDstDevID = %s nID = %ld", device.c_str(),
              static_cast<long>(nCustomData));
    return 0;
  }
  QuarvMessage envelope;
  // The current conference: a request of group type 4 may name none.
  BuildOpenVideoEnvelope(device, own, GetServerID(), nUserID, ServerOf(nUserID), m_nConfGroupID, envelope);
  // Marks the request as plain video; OnRecvMessage skips operations that have the mixer flag set.
  envelope.mutable_mdataopermsg()->set_bvideomixer(false);
  PostQuarvMessage(envelope, m_core);
  return 0;
}

int CVideoConfStrategy::CCloseVideoDevice(std::int32_t nGroupType, std::int64_t nGroupID,
                                          std::int32_t nVideoType, std::int64_t nUserID,
                                          const char* szDeviceID, std::int32_t nCustomData) {
  if (!moterra::IsConferenceVideoRequest(nGroupType, nGroupID) || nVideoType != moterra::kVideoTypeCamera)
    return 0;
  const std::string device = VideoText(szDeviceID);
  const std::int64_t own = GetUserID();
  if (nUserID == own) {
    // The capture hold stays until the conference is left.
    PostView(msg::kCloseVideoHwnd, own, device, nCustomData, false);
    return 0;
  }
  // The entry is read before delOpenDeviceIDMap erases it, because channelOpen tells whether a
  // window was ever set. A close that overtakes the answer therefore posts no window close.
  const auto open = m_OpenDeviceIDMap.find(device);
  if (open != m_OpenDeviceIDMap.end() && open->second.channelOpen)
    PostView(msg::kCloseVideoHwnd, nUserID, device, nCustomData, false);
  if (delOpenDeviceIDMap(device) == 0) {
    PALVO_LOG(2, "delOpenDeviceIDMap nTmpID == 0 sDstDevID = %s", device.c_str());
    return 0;
  }
  SendMedia(msg::kCloseVideoChannel, device);
  QuarvMessage envelope;
  BuildCloseVideoEnvelope(device, own, GetServerID(), nUserID, ServerOf(nUserID), m_nConfGroupID, envelope);
  PostQuarvMessage(envelope, m_core);
  return 0;
}

// try_emplace leaves an existing entry as it is: a device open in window 5 stays there when window
// 8 is requested, and the result is false.
bool CVideoConfStrategy::addOpenDeviceIDMap(const std::string& sDevID, std::int64_t owner,
                                            std::int32_t window) {
  return m_OpenDeviceIDMap.try_emplace(sDevID, OpenDevice{owner, window, false}).second;
}

// A result of 0 means either no entry or an entry with window 0. The latter never gets a channel,
// since OnServerOpen refuses window 0, so the caller has no channel to close in either case.
std::int32_t CVideoConfStrategy::delOpenDeviceIDMap(const std::string& sDevID) {
  const auto it = m_OpenDeviceIDMap.find(sDevID);
  if (it == m_OpenDeviceIDMap.end()) return 0;
  const std::int32_t window = it->second.window;
  m_OpenDeviceIDMap.erase(it);
  return window;
}

// ---- The server's data operations ----

void CVideoConfStrategy::OnRecvMessage(const QuarvMessage& envelope) {
  if (envelope.etype() != EMESSAGETYPE_DATAOPER || !envelope.has_mdataopermsg()) return;
  const MDataOperMessage& oper = envelope.mdataopermsg();
  if (oper.emediatype() != EMEDIATYPE_VIDEO || oper.bvideomixer()) return;
  // Both lists are read at index 0 below, so an empty one has to be rejected first. Further
  // entries are not looked at.
  if (oper.smediaidlist_size() == 0 || oper.mdstusermediamsglist_size() == 0) return;
  switch (oper.emediaopertype()) {
    case EMEDIAOPER_OPEN:
      OnServerOpen(oper);
      break;
    case EMEDIAOPER_CLOSE:
      // In a close the source is the viewer and the destination is the device's owner, so only
      // closes aimed at the own user reduce the viewer list.
      if (oper.mdstusermediamsglist(0).nuserid() == GetUserID())
        delBeOpenVideoUserIDMap(oper.smediaidlist(0), oper.msrcusermediamsg().nuserid());
      break;
    default:
      break;
  }
}

// The source user decides the meaning: the own id marks the answer to an earlier OpenVideoDevice,
// while another id marks a member who wants to watch an own device.
void CVideoConfStrategy::OnServerOpen(const MDataOperMessage& oper) {
  const std::string& device = oper.smediaidlist(0);
  const std::int64_t own = GetUserID();
  const std::int64_t source = oper.msrcusermediamsg().nuserid();
  if (source == own) {
    // The answer to our own open: taken only while the view waits for it.
    const auto it = m_OpenDeviceIDMap.find(device);
    if (it == m_OpenDeviceIDMap.end() || it->second.window == 0) {
      PALVO_LOG(5, "getOpenDeviceIDMap nID == 0 sMediaID = %s", device.c_str());
      return;
    }
    // A repeated answer would take the channel a second time, and one close
    // would never give it back.
    if (it->second.channelOpen) {
      PALVO_LOG_ERROR("CVideoConfStrategy: %s is open already, a repeated answer is dropped", device.c_str());
      return;
    }
    // The owner is the one the view asked for, whatever the answer names.
    const std::int64_t owner = it->second.owner;
    // The subscription lets NotifyConfUserStatus take the view down when the owner's status is
    // reported.
    SendUser(msg::kSubscribeConfUserStatus, owner);
    CreateChannel(device);
    it->second.channelOpen = true;
    PostView(msg::kSetVideoHwnd, owner, device, it->second.window, true);
    return;
  }
  // Another member opens one of ours.
  if (!MayServe(device)) {
    PALVO_LOG_ERROR("CVideoConfStrategy: %lld asked for %s, which is not an own device in use: not sent",
                    static_cast<long long>(source), device.c_str());
    return;
  }
  SendUser(msg::kSubscribeConfUserStatus, source);
  // Serving needs the capture even when the own user has no view of the device open, so the hold
  // is taken before sending starts.
  HoldCapture(device);
  addBeOpenVideoUserIDMap(device, source);
  // Viewers share one channel. If A and then B open a camera, A brings the count to 1 and starts
  // the sending, and B brings it to 2 and returns here. After A closes, B still watches; B's close
  // empties the list and stops the sending.
  if (m_beOpenVideoUserIDMap[device].size() != 1) return;
  PALVO_LOG(5, "nCount == 1 sMediaID = %s is First Be Open ", device.c_str());
  CreateChannel(device);
  SendMedia(msg::kStartSendVideoData, device);
}

// Besides the listed own devices, the own screen share may be served, compared after removing a
// mobile suffix from the requested id. The empty check keeps an unset share from matching an id
// that is empty without its suffix.
bool CVideoConfStrategy::MayServe(const std::string& sDevID) const {
  const std::int64_t own = GetUserID();
  if (m_ownDevices.MayServe(own, sDevID)) return true;
  return own != 0 && !m_sOwnScreenShare.empty() &&
         moterra::DeviceWithoutMobileSuffix(sDevID) == m_sOwnScreenShare;
}

// Duplicates are kept on purpose of the count: a viewer who opens a device twice is listed twice
// and has to close it twice.
void CVideoConfStrategy::addBeOpenVideoUserIDMap(const std::string& sDevID, std::int64_t viewer) {
  m_beOpenVideoUserIDMap[sDevID].push_back(viewer);
}

// Removes one occurrence of the viewer and shuts the device down when none is left. An unknown
// device or viewer is logged and changes nothing, so a repeated close cannot stop the sending
// twice.
void CVideoConfStrategy::delBeOpenVideoUserIDMap(const std::string& sDevID, std::int64_t viewer) {
  const auto its = m_beOpenVideoUserIDMap.find(sDevID);
  if (its == m_beOpenVideoUserIDMap.end()) {
    PALVO_LOG(2, "its == m_beOpenVideoUserIDMap.end() sMediaID = %s nUserID = %lld", sDevID.c_str(),
              static_cast<long long>(viewer));
    return;
  }
  std::vector<std::int64_t>& viewers = its->second;
  const auto itr = std::find(viewers.begin(), viewers.end(), viewer);
  if (itr == viewers.end()) {
    PALVO_LOG(2, "itr == its->second.end() sMediaID = %s nUserID = %lld", sDevID.c_str(),
              static_cast<long long>(viewer));
    return;
  }
  viewers.erase(itr);
  // The emptied vector stays in the map, and the next viewer brings its size back to 1 and
  // restarts the sending. Erasing the entry here would also break NotifyConfUserStatus, which
  // passes the map's own key as sDevID, still needed by the two sends below.
  if (!viewers.empty()) return;
  SendMedia(msg::kStopSendVideoData, sDevID);
  SendMedia(msg::kCloseVideoChannel, sDevID);
}

// Ends all video shared with this user in both directions: first the own devices the user watches,
// then the user's devices that are viewed here. No close envelope is sent.
int CVideoConfStrategy::NotifyConfUserStatus(std::int64_t nUserID) {
  // The search starts again after each removal, because the user may watch several devices or be
  // listed twice for one. Each pass removes one occurrence, so the loop ends.
  for (;;) {
    const auto viewed =
        std::find_if(m_beOpenVideoUserIDMap.begin(), m_beOpenVideoUserIDMap.end(), [&](const auto& entry) {
          const auto& viewers = entry.second;
          return std::find(viewers.begin(), viewers.end(), nUserID) != viewers.end();
        });
    if (viewed == m_beOpenVideoUserIDMap.end()) break;
    delBeOpenVideoUserIDMap(viewed->first, nUserID);
  }
  for (auto it = m_OpenDeviceIDMap.begin(); it != m_OpenDeviceIDMap.end();) {
    if (it->second.owner != nUserID) {
      ++it;
      continue;
    }
    if (it->second.channelOpen) {
      SendMedia(msg::kCloseVideoChannel, it->first);
      PostView(msg::kCloseVideoHwnd, nUserID, it->first, it->second.window, false);
    }
    // erase returns the next valid iterator. The key and window are read before it, as the entry
    // is gone afterwards.
    it = m_OpenDeviceIDMap.erase(it);
  }
  return 0;
}

// ---- Synchronised video ----

void CVideoConfStrategy::SyncOpen(std::int64_t nGroupID, const char* szVideosXml, std::int32_t eConfType) {
  // The GUI event goes out before the message is built, so the local display changes even if
  // building fails; in that case the group is told nothing. The desktop variant is posted and the
  // mobile one invoked.
  const std::string videos = VideoText(szVideosXml);
  ParamXml echo;
  echo.AddString(videos);
  if (eConfType == CONFMSGTYPE_NOTIFYSYNCVIDEO)
    Post(msg::kOnConfSyncVideoOpened, echo.ToString());
  else
    Send(msg::kOnConfSyncVideoToMobileOpened, echo.ToString());
  std::string bytes;
  const ConfBuildStatus status =
      ConfCmdSerializer::BuildSyncOpenVideoTransMsg(eConfType, videos, nGroupID, bytes);
  if (status != ConfBuildStatus::kOk) {
    PALVO_LOG_ERROR("CVideoConfStrategy: synchronised videos not sent: %s", ConfBuildStatusText(status));
    return;
  }
  Announce(nGroupID, bytes);
}

void CVideoConfStrategy::SyncCancel(std::int64_t nGroupID, std::int64_t nUserID, const char* szDeviceID,
                                    std::int32_t eConfType) {
  // Follows the order of SyncOpen: local event first, then the announcement, which is left out if
  // the message cannot be built.
  const std::string device = VideoText(szDeviceID);
  ParamXml echo;
  echo.AddLongLong(nUserID).AddString(device);
  if (eConfType == CONFMSGTYPE_NOTIFYSYNCVIDEO)
    Post(msg::kOnConfSyncVideoCanceled, echo.ToString());
  else
    Send(msg::kOnConfSyncVideoToMobileCanceled, echo.ToString());
  std::string bytes;
  if (ConfCmdSerializer::BuildSyncCancelVideoTransMsg(eConfType, nGroupID, nUserID, device, bytes) ==
      ConfBuildStatus::kOk)
    Announce(nGroupID, bytes);
}

int CVideoConfStrategy::SyncConfOpenVideo(std::int64_t nGroupID, const char* szVideosXml) {
  SyncOpen(nGroupID, szVideosXml, CONFMSGTYPE_NOTIFYSYNCVIDEO);
  return 0;
}

int CVideoConfStrategy::SyncConfOpenVideoToMobile(std::int64_t nGroupID, const char* szVideosXml) {
  SyncOpen(nGroupID, szVideosXml, CONFMSGTYPE_SYNCVIDEOTOMOBILE);
  return 0;
}

int CVideoConfStrategy::CancelSyncConfOpenVideo(std::int64_t nGroupID, std::int64_t nUserID,
                                                const char* szDeviceID) {
  SyncCancel(nGroupID, nUserID, szDeviceID, CONFMSGTYPE_NOTIFYSYNCVIDEO);
  return 0;
}

int CVideoConfStrategy::CancelSyncConfOpenVideoToMobile(std::int64_t nGroupID, std::int64_t nUserID,
                                                        const char* szDeviceID) {
  SyncCancel(nGroupID, nUserID, szDeviceID, CONFMSGTYPE_SYNCVIDEOTOMOBILE);
  return 0;
}

// The request names no group, so the current conference is used. Unlike open and cancel, a
// position change raises no local event here.
int CVideoConfStrategy::ChangeSyncConfOpenVideoPos(std::int64_t nUserID, const char* szDeviceID,
                                                   const char* szPositionXml) {
  std::string bytes;
  ConfCmdSerializer::BuildSyncVideoPosTransMsg(m_nConfGroupID, nUserID, VideoText(szDeviceID),
                                               VideoText(szPositionXml), bytes);
  Announce(m_nConfGroupID, bytes);
  return 0;
}

// A notice is handled only if its type and the matching sub-message are both present. Both
// variants carry the same operation and video list, so they share OnSyncNotice.
void CVideoConfStrategy::OnRecvConfMediaMsg(const MConfTransMessage& message) {
  if (message.econftype() == CONFMSGTYPE_NOTIFYSYNCVIDEO && message.has_msyncvideomsg()) {
    OnSyncNotice(CONFMSGTYPE_NOTIFYSYNCVIDEO, message.msyncvideomsg().esyncvideooper(),
                 message.msyncvideomsg().mopenvideomsglist());
  } else if (message.econftype() == CONFMSGTYPE_SYNCVIDEOTOMOBILE && message.has_msyncvideotomobilemsg()) {
    OnSyncNotice(CONFMSGTYPE_SYNCVIDEOTOMOBILE, message.msyncvideotomobilemsg().esyncvideooper(),
                 message.msyncvideotomobilemsg().mopenvideomsglist());
  }
}

// An open becomes one event holding the whole list, while cancel and change become one event per
// video. Two videos thus give one open event with two "video" elements, but two cancel events.
void CVideoConfStrategy::OnSyncNotice(std::int32_t eConfType, std::int32_t eOper,
                                      const google::protobuf::RepeatedPtrField<MOpenVideoMessage>& videos) {
  const bool pc = eConfType == CONFMSGTYPE_NOTIFYSYNCVIDEO;
  switch (eOper) {
    case ESYNCVIDEOOPER_OPEN: {
      judo::Element root("xml");
      for (const MOpenVideoMessage& video : videos) {
        judo::Element* element = root.AddElement("video");
        element->PutAttrib("DstUserID", std::to_string(video.ndstuserid()));
        element->PutAttrib("DstDeviceID", video.sdstmediaid());
        element->PutAttrib("Pos", video.sposxml());
      }
      ParamXml event;
      event.AddString(root.ToString());
      Post(pc ? msg::kOnConfSyncVideoOpened : msg::kOnConfSyncVideoToMobileOpened, event.ToString());
      break;
    }
    case ESYNCVIDEOOPER_CANCEL:
      for (const MOpenVideoMessage& video : videos) {
        ParamXml event;
        event.AddLongLong(video.ndstuserid()).AddString(video.sdstmediaid());
        Post(pc ? msg::kOnConfSyncVideoCanceled : msg::kOnConfSyncVideoToMobileCanceled, event.ToString());
      }
      break;
    case ESYNCVIDEOOPER_CHANGE:
      // Position changes are passed on for the desktop variant only; for mobile they are ignored.
      if (!pc) break;
      for (const MOpenVideoMessage& video : videos) {
        ParamXml event;
        event.AddLongLong(video.ndstuserid()).AddString(video.sdstmediaid()).AddString(video.sposxml());
        Post(msg::kOnConfSyncVideoPositionChanged, event.ToString());
      }
      break;
    default:
      break;
  }
}

// ---- Video to SIP/H.323 ----

int CVideoConfStrategy::OpenVideoToSip(std::int32_t, std::int64_t nGroupID, std::int64_t nSipH323UserID,
                                       std::int64_t nDstUserID, const char* szDestDeviceID) {
  // The SIP/H.323 user takes the viewer's place as source, and the destination user owns the
  // device. The group comes from the request, and no entry is made in the view maps, so onExitConf
  // does not close these.
  QuarvMessage envelope;
  BuildOpenVideoEnvelope(VideoText(szDestDeviceID), nSipH323UserID, ServerOf(nSipH323UserID), nDstUserID,
                         ServerOf(nDstUserID), nGroupID, envelope);
  PostQuarvMessage(envelope, m_core);
  return 0;
}

int CVideoConfStrategy::CloseVideoToSip(std::int32_t, std::int64_t nGroupID, std::int64_t nSipH323UserID,
                                        std::int64_t nDstUserID, const char* szDestDeviceID) {
  // Source and destination must be given as in OpenVideoToSip, so that the close names the same
  // viewer and device.
  QuarvMessage envelope;
  BuildCloseVideoEnvelope(VideoText(szDestDeviceID), nSipH323UserID, ServerOf(nSipH323UserID), nDstUserID,
                          ServerOf(nDstUserID), nGroupID, envelope);
  PostQuarvMessage(envelope, m_core);
  return 0;
}
