/*
 * Runs mixed pictures in a conference: it creates and destroys mixers, feeds members' devices into
 * them, shows a mixer's picture in a view and routes it to SIP/H.323 participants. GUI requests
 * become announcements on the conference channel, data operations for the server and commands to
 * the mixer. Notices from the channel and, for most requests, from this member itself end in
 * OnMixerNotice, which raises the GUI events. Two maps hold the state: known mixers with their
 * view and channel, and for each mixer the own devices it uses. An own device starts sending with
 * its first mixer and stops with its last.
 */
#include "VideoMixerConfStrategy.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "ConfCmdSerializer.h"
#include "ConfUserDomainCache.h"
#include "Moterra.h"
#include "P2PNetController.h"
#include "VideoConfStrategy.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/RequestBuilders.h"

namespace {

namespace msg = hubrix::msg;

// Device ids come off the bus as C strings; a null one becomes an empty string, since building a
// std::string from null is undefined.
std::string MixerText(const char* text) { return text ? text : ""; }

// The address type of a transport code: UDX for 5, TCP for anything else.
std::int32_t IpTypeOf(int ioType) {
  // Serves the announcement only, which wants an EIPTYPE value; connections and mixer commands
  // take the transport code from IoTypeOf instead, and the two must not be swapped.
  return ioType == CGlobalController::kIOServiceUDX ? EIPTYPE_UDX : EIPTYPE_TCP;
}
int IoTypeOf(int ioType) {
  // Narrows the configured code to one of two values, so a record, a connection or a mixer command
  // never carries a third transport.
  return ioType == CGlobalController::kIOServiceUDX ? CGlobalController::kIOServiceUDX
                                                    : CGlobalController::kIOServiceTCP;
}

// The position of a mixer device request: the first "pos" entry, else 0.
std::int32_t PositionOf(const MDataOperMessage& oper) {
  // The first "pos" entry decides even if it does not parse. from_chars leaves the value untouched
  // on failure, so "3" gives 3, "3x" also gives 3, and "x" or a number too large for 32 bits gives
  // 0.
  for (const MExtendMessage& extend : oper.mextendlist()) {
    if (extend.skey() != "pos") continue;
    std::int32_t position = 0;
    std::from_chars(extend.svalue().data(), extend.svalue().data() + extend.svalue().size(), position);
    return position;
  }
  return 0;
}

}  // namespace

CVideoMixerConfStrategy::CVideoMixerConfStrategy() = default;

CVideoMixerConfStrategy::~CVideoMixerConfStrategy() = default;

// Binds the bus messages to this object on the core pool. The open and close rows carry no
// conference filter, so those handlers test the group and the video type themselves.
void CVideoMixerConfStrategy::Initialize(CoreInterface* core) {
  using hubrix::MakeHandler;
  m_core = core;
  CGlobalController::Initialize(core);
  // Without a core there is no bus to register on; Post and Send then do nothing, as m_core is
  // null.
  if (core == nullptr) return;
  const int pool = hubrix::pool::kCore;
  const Fundara::HandlerFilters conference{moterra::kBusinessConf};
  const Fundara::HandlerEntry rows[] = {
      {msg::kVideoMixerCreate, MakeHandler<&CVideoMixerConfStrategy::CreateVideoMixer>(pool),
       "CVideoMixerConfStrategy::CreateVideoMixer", pool, conference},
      {msg::kVideoMixerDestroy, MakeHandler<&CVideoMixerConfStrategy::DestroyVideoMixer>(pool),
       "CVideoMixerConfStrategy::DestroyVideoMixer", pool, conference},
      {msg::kVideoMixerAddDevice, MakeHandler<&CVideoMixerConfStrategy::AddVideoMixerDevID>(pool),
       "CVideoMixerConfStrategy::AddVideoMixerDevID", pool, conference},
      {msg::kVideoMixerRemoveDevice, MakeHandler<&CVideoMixerConfStrategy::DelVideoMixerDevID>(pool),
       "CVideoMixerConfStrategy::DelVideoMixerDevID", pool, conference},
      {msg::kVideoOpenDevice, MakeHandler<&CVideoMixerConfStrategy::OpenVideoDevice>(pool),
       "CVideoMixerConfStrategy::OpenVideoDevice", pool},
      {msg::kVideoCloseDevice, MakeHandler<&CVideoMixerConfStrategy::CCloseVideoDevice>(pool),
       "CVideoMixerConfStrategy::CCloseVideoDevice", pool},
      {msg::kSipH323GroupOpenMixerVideoToSipH323,
       MakeHandler<&CVideoMixerConfStrategy::OpenMixerVideoToSipH323>(pool),
       "CVideoMixerConfStrategy::OpenMixerVideoToSipH323", pool, conference},
      {msg::kSipH323GroupCloseMixerVideoToSipH323,
       MakeHandler<&CVideoMixerConfStrategy::CloseMixerVideoToSipH323>(pool),
       "CVideoMixerConfStrategy::CloseMixerVideoToSipH323", pool, conference},
      {msg::kOnVideoEnumDevices, MakeHandler<&CVideoMixerConfStrategy::onGetVideoMsg>(pool),
       "CVideoMixerConfStrategy::onGetVideoMsg", pool},
  };
  m_handlers.Register(core, this, rows);
}

void CVideoMixerConfStrategy::Uninitialize() {
  // Handlers go first, so no bus message reaches this object while the base class is being taken
  // down.
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
}

// ---- Bus helpers ----

void CVideoMixerConfStrategy::Post(int msgId, const std::string& params) {
  if (m_core) m_core->Post(msgId, params, false, hubrix::pool::kCore);
}

void CVideoMixerConfStrategy::Send(int msgId, const std::string& params) {
  if (m_core) m_core->Invoke(msgId, params);
}

// For the messages whose single parameter is a media id, which may be a device or a mixer: stop
// sending and close channel take both kinds of call through here.
void CVideoMixerConfStrategy::SendMedia(int msgId, const std::string& mediaId) {
  ParamXml list;
  list.AddString(mediaId);
  Send(msgId, list.ToString());
}

CVideoMixerConfStrategy::MediaServer CVideoMixerConfStrategy::Server(int mediaType) {
  MediaServer server;
  // TCP is the starting value and stands unless the lookup writes another transport.
  server.ioType = kIOServiceTCP;
  GetMediaServerAddrAndType(mediaType, server.ip, server.port, server.ioType);
  return server;
}

void CVideoMixerConfStrategy::CreateChannel(const std::string& mediaId, const MediaServer& server) {
  // The connection info is handed over in a unique_ptr, so this class gives up ownership with the
  // call and keeps no pointer to it.
  HandOverConnectInfo(m_core, msg::kCreateVideoChannel, mediaId,
                      std::unique_ptr<CONNECTIONINFO>(
                          CreateConnectInfo(server.ip.c_str(), server.port, IoTypeOf(server.ioType))));
}

// Commands are addressed by mixer id, the same id its channel is created under. CreateVideoMixer
// and OpenVideoDevice therefore create the channel before they send their command.
void CVideoMixerConfStrategy::SendMixerCommand(const std::string& sMixerID, const std::string& bytes) {
  ParamXml list;
  // The command is serialised binary data and may contain zero bytes, so it is added with its
  // length and not as a string.
  list.AddString(sMixerID).AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  Send(msg::kSendVideoMixerCtrlMsg, list.ToString());
}

void CVideoMixerConfStrategy::Announce(const std::string& bytes) {
  ParamXml list;
  list.AddLongLong(m_nConfGroupID).AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  Send(msg::kSendGroupMediaMsg, list.ToString());
}

// Sends a notice to the conference and then handles it here as if it had been received, so local
// state and GUI events follow the same code as for other members' notices. Bytes that do not parse
// are announced but have no local effect.
void CVideoMixerConfStrategy::AnnounceAndTake(const std::string& bytes) {
  Announce(bytes);
  MConfTransMessage message;
  if (palvo::proto::Parse(bytes, message)) OnRecvConfMediaMsg(message);
}

std::int32_t CVideoMixerConfStrategy::ServerOf(std::int64_t nUserID) const {
  if (nUserID == GetUserID()) return GetServerID();
  const std::string domain = ConfUserDomainCache::Module().GetConfUserDomain(nUserID);
  std::int32_t serverId = 0;
  // The cached domain is the server id as text: "12" gives 12. An empty or non-numeric domain
  // leaves the initial 0, meaning unknown.
  std::from_chars(domain.data(), domain.data() + domain.size(), serverId);
  return serverId;
}

// The result is 0 both for a mixer without a record and for one that OpenVideoDevice recorded
// without an announcement.
std::int32_t CVideoMixerConfStrategy::MixerServerID(const std::string& sMediaID) const {
  const auto it = m_VideoMixerObjMap.find(sMediaID);
  return it == m_VideoMixerObjMap.end() ? 0 : it->second.nServerID;
}

bool CVideoMixerConfStrategy::addVideoMixerObjMap(const std::string& sMediaID, const VideoMixerObj& obj) {
  // An existing record wins and stays unchanged, so a repeated create notice cannot wipe the view
  // or channel state of a mixer that is already shown.
  if (!m_VideoMixerObjMap.try_emplace(sMediaID, obj).second) return false;
  PALVO_LOG_DETAIL("m_VideoMixerObjMap.insert sMediaID = %s pVideoMixerObj = %p", sMediaID.c_str(),
                   static_cast<const void*>(&m_VideoMixerObjMap.at(sMediaID)));
  return true;
}

// ---- The GUI's mixer requests ----

int CVideoMixerConfStrategy::CreateVideoMixer(const char* szMixerDeviceID, std::int32_t nVideoMixerLayout,
                                              std::int32_t nVideoWidth, std::int32_t nVideoHeight,
                                              std::int32_t nFrameRate) {
  const std::string mixer = MixerText(szMixerDeviceID);
  const MediaServer server = Server(moterra::kVideoMixerMediaType);
  std::string command;
  std::string notice;
  // Both messages are built before anything is sent, so a failure in either leaves no channel, no
  // announcement and no record behind. The second build is skipped once the first has failed.
  ConfBuildStatus status = ConfCmdSerializer::BuildCreateMixerMediaDataMsg(
      mixer, GetServerID(), nVideoMixerLayout, nVideoWidth, nVideoHeight, nFrameRate, command);
  if (status == ConfBuildStatus::kOk)
    status = ConfCmdSerializer::BuildCreateMixerTransMsg(mixer, GetServerID(), nVideoMixerLayout, nVideoWidth,
                                                         nVideoHeight, nFrameRate, server.ip, server.port,
                                                         IpTypeOf(server.ioType), m_nConfGroupID, notice);
  if (status != ConfBuildStatus::kOk) {
    PALVO_LOG_ERROR("CVideoMixerConfStrategy: mixer %s not created: %s", mixer.c_str(),
                    ConfBuildStatusText(status));
    return 0;
  }
  // The channel must exist before the create command, which travels under the mixer's id; the
  // conference hears of the mixer last.
  CreateChannel(mixer, server);
  SendMixerCommand(mixer, command);
  // Only announced, not taken back through OnMixerNotice: the record and the created event are
  // made below, and taking the notice would raise that event a second time.
  Announce(notice);
  VideoMixerObj obj;
  obj.sMediaID = mixer;
  obj.nServerID = GetServerID();
  obj.sIp = server.ip;
  obj.nPort = server.port;
  obj.nIOType = IoTypeOf(server.ioType);
  // Tells OpenVideoDevice that the channel is there, so viewing the own mixer does not create
  // another one.
  obj.bChannelOpen = true;
  addVideoMixerObjMap(mixer, obj);
  ParamXml created;
  created.AddString(mixer).AddInt(nVideoMixerLayout).AddInt(nVideoWidth).AddInt(nVideoHeight);
  Send(msg::kOnVideoMixerCreated, created.ToString());
  return 0;
}

int CVideoMixerConfStrategy::DestroyVideoMixer(const char* szMixerDeviceID) {
  std::string notice;
  ConfCmdSerializer::BuildDestroyMixerTransMsg(MixerText(szMixerDeviceID), m_nConfGroupID, notice);
  // The clean-up is not done here but in the destroy case of OnMixerNotice, which this notice
  // reaches at once.
  AnnounceAndTake(notice);
  return 0;
}

// Asks the server to open or close a member's device for a mixer. The request is an ordinary video
// envelope with this member as source and the device's owner as target, then marked as a mixer's.
void CVideoMixerConfStrategy::PostDeviceRequest(bool open, const std::string& sMixerID, std::int64_t nUserID,
                                                const std::string& sDevID, std::int32_t nPosition) {
  QuarvMessage envelope;
  if (open) {
    BuildOpenVideoEnvelope(sDevID, GetUserID(), GetServerID(), nUserID, ServerOf(nUserID), m_nConfGroupID,
                           envelope);
  } else {
    BuildCloseVideoEnvelope(sDevID, GetUserID(), GetServerID(), nUserID, ServerOf(nUserID), m_nConfGroupID,
                            envelope);
  }
  MDataOperMessage* oper = envelope.mutable_mdataopermsg();
  // OnRecvMessage picks out mixer operations by this flag, and OnServerOpen finds the mixer by the
  // id; without them the operation would not be handled in this class.
  oper->set_bvideomixer(true);
  oper->set_svideomixermediaid(sMixerID);
  // The position travels as text, 3 as "3", in the form PositionOf reads when it builds the
  // mixer's add command. A close needs no position.
  if (open) SetExtendPair(*oper->add_mextendlist(), "pos", std::to_string(nPosition));
  PostQuarvMessage(envelope, m_core);
}

// Does not command the mixer yet. That waits for the server's open operation, where OnServerOpen
// adds the address of the video relay the mixer has to fetch from.
int CVideoMixerConfStrategy::AddVideoMixerDevID(const char* szMixerDeviceID, std::int64_t nUserID,
                                                const char* szDeviceID, std::int32_t nPosition) {
  const std::string mixer = MixerText(szMixerDeviceID);
  const std::string device = MixerText(szDeviceID);
  PostDeviceRequest(true, mixer, nUserID, device, nPosition);
  std::string notice;
  ConfCmdSerializer::BuildAddMixerDevTransMsg(mixer, m_nConfGroupID, nUserID, device, nPosition, notice);
  AnnounceAndTake(notice);
  return 0;
}

int CVideoMixerConfStrategy::DelVideoMixerDevID(const char* szMixerDeviceID, std::int64_t nUserID,
                                                const char* szDeviceID) {
  const std::string mixer = MixerText(szMixerDeviceID);
  const std::string device = MixerText(szDeviceID);
  PostDeviceRequest(false, mixer, nUserID, device, 0);
  std::string notice;
  ConfCmdSerializer::BuildDelMixerDevTransMsg(mixer, m_nConfGroupID, nUserID, device, false, notice);
  AnnounceAndTake(notice);
  std::string command;
  // Unlike adding, removal needs no relay address, so the mixer is told at once and not after the
  // server's operation.
  ConfCmdSerializer::BuildDelMixerMediaDataMsg(MixerServerID(mixer), mixer, device, command);
  SendMixerCommand(mixer, command);
  return 0;
}

// ---- Viewing a mixed picture ----

int CVideoMixerConfStrategy::OpenVideoDevice(std::int32_t nGroupType, std::int64_t nGroupID,
                                             std::int32_t nVideoType, std::int64_t, const char* szDeviceID,
                                             std::int32_t nCustomData) {
  // Camera views arrive on the same message and belong to CVideoConfStrategy; type 4 inside a
  // conference is the only combination handled here.
  if (!moterra::IsConferenceVideoRequest(nGroupType, nGroupID) || nVideoType != moterra::kVideoTypeMixer)
    return 0;
  const std::string mixer = MixerText(szDeviceID);
  auto it = m_VideoMixerObjMap.find(mixer);
  // A window other than 0 marks a mixer as shown. A second open is refused, so one mixer has one
  // view at a time; it must be closed before it can move to another window.
  if (it != m_VideoMixerObjMap.end() && it->second.nWindow != 0) {
    PALVO_LOG(2, "bRet == false addVideoMixerObjMap is failure ... sMediaID = %s nID = %ld", mixer.c_str(),
              static_cast<long>(nCustomData));
    return 0;
  }
  if (it == m_VideoMixerObjMap.end()) {
    // A mixer never announced here: its channel goes to the mixer server of
    // the media configuration, with no server id known.
    const MediaServer server = Server(moterra::kVideoMixerMediaType);
    VideoMixerObj obj;
    obj.sMediaID = mixer;
    obj.sIp = server.ip;
    obj.nPort = server.port;
    obj.nIOType = IoTypeOf(server.ioType);
    addVideoMixerObjMap(mixer, obj);
    it = m_VideoMixerObjMap.find(mixer);
  }
  // References into a std::map stay valid while other entries come and go, so this one can be used
  // through the rest of the method.
  VideoMixerObj& obj = it->second;
  obj.nWindow = nCustomData;
  // The record's own address is used, so a reopened picture goes to the server noted when the
  // mixer was recorded, even if the media configuration has changed since.
  if (!obj.bChannelOpen) CreateChannel(mixer, MediaServer{obj.sIp, obj.nPort, obj.nIOType});
  std::string join;
  // Joining follows the channel, since the command is sent under the mixer's id.
  ConfCmdSerializer::BuildJoinMixerMediaDataMsg(obj.nServerID, mixer, join);
  SendMixerCommand(mixer, join);
  ParamXml view;
  // The leading 0 stands in the user id's place, as a mixed picture belongs to no single member.
  view.AddLongLong(0).AddString(mixer).AddInt(nCustomData).AddBool(true);
  Post(msg::kSetVideoHwnd, view.ToString());
  return 0;
}

// Ends the view and the channel but keeps the record, so the mixer can be opened again. Callers
// that drop the record must do so afterwards, because its media id is still read here.
void CVideoMixerConfStrategy::CloseMixedPicture(VideoMixerObj& obj) {
  // Saved before it is cleared, because the close event must name the window: with window 7 the
  // event carries 7 while the record goes back to 0.
  const std::int32_t window = obj.nWindow;
  obj.nWindow = 0;
  obj.bChannelOpen = false;
  SendMedia(msg::kCloseVideoChannel, obj.sMediaID);
  ParamXml view;
  view.AddLongLong(0).AddString(obj.sMediaID).AddInt(window);
  Post(msg::kCloseVideoHwnd, view.ToString());
}

int CVideoMixerConfStrategy::CCloseVideoDevice(std::int32_t nGroupType, std::int64_t nGroupID,
                                               std::int32_t nVideoType, std::int64_t, const char* szDeviceID,
                                               std::int32_t) {
  if (!moterra::IsConferenceVideoRequest(nGroupType, nGroupID) || nVideoType != moterra::kVideoTypeMixer)
    return 0;
  const auto it = m_VideoMixerObjMap.find(MixerText(szDeviceID));
  if (it != m_VideoMixerObjMap.end()) CloseMixedPicture(it->second);
  return 0;
}

// ---- Own devices in mixers ----

void CVideoMixerConfStrategy::RemoveOwnDevice(const std::string& sMixerID, const std::string& sDevID) {
  const auto list = m_MixerDeviceMap.find(sMixerID);
  if (list == m_MixerDeviceMap.end()) return;
  const auto at = std::find(list->second.begin(), list->second.end(), sDevID);
  if (at == list->second.end()) return;
  list->second.erase(at);
  // The same camera may feed several mixers over one channel. If it is in A and B, removal from A
  // finds it in B and returns; removal from B finds it nowhere and stops it. The erase above must
  // come first, or the device would find itself.
  for (const auto& [mixer, devices] : m_MixerDeviceMap)
    if (std::find(devices.begin(), devices.end(), sDevID) != devices.end()) return;
  // Data stops before its channel closes, the reverse of the start in OnServerOpen.
  SendMedia(msg::kStopSendVideoData, sDevID);
  SendMedia(msg::kCloseVideoChannel, sDevID);
}

int CVideoMixerConfStrategy::onGetVideoMsg(const char* szVideosXml, std::int32_t) {
  m_ownDevices.TakeList(MixerText(szVideosXml));
  // Until the own devices are known nothing is withdrawn; otherwise a missing list would count as
  // every device being gone.
  if (!m_ownDevices.Known()) return 0;
  const std::int64_t own = GetUserID();
  // Walks a copy, because RemoveOwnDevice erases from the lists being visited; the device
  // reference also stays valid for the notice that follows.
  for (const auto& [mixer, devices] : std::map(m_MixerDeviceMap)) {
    for (const std::string& device : devices) {
      // Gone, or disabled meanwhile: not sent to any mixer any more.
      if (m_ownDevices.MayServe(own, device)) continue;
      PALVO_LOG(5, "it->first = %s sDevID = %s", mixer.c_str(), device.c_str());
      RemoveOwnDevice(mixer, device);
      std::string notice;
      ConfCmdSerializer::BuildDelMixerDevTransMsg(mixer, m_nConfGroupID, own, device, true, notice);
      // One notice goes out for each mixer that used the device, although sending stops only with
      // the last of them.
      Announce(notice);
    }
  }
  return 0;
}

// ---- The channel's announcements and the server's data operations ----

void CVideoMixerConfStrategy::OnRecvConfMediaMsg(const MConfTransMessage& message) {
  // The payload is checked as well as the type, since protobuf returns an empty default message
  // for an unset field, which would be handled as a notice with no ids.
  if (message.econftype() != CONFMSGTYPE_NOTIFYVIDEOMIXER || !message.has_mvideomixermsg()) return;
  OnMixerNotice(message.mvideomixermsg());
}

// Applies one mixer notice, from the channel or from AnnounceAndTake. Create and destroy change
// the records; add and delete only inform the GUI, because own devices are tracked by the server's
// data operations.
void CVideoMixerConfStrategy::OnMixerNotice(const MVideoMixerMessage& mixer) {
  switch (mixer.emgropertype()) {
    case EMGROPERTYPE_CREATE: {
      const MCreateVideoMixerMessage& create = mixer.mcreatevideomixermsg();
      ParamXml created;
      created.AddString(create.smediaid())
          .AddInt(create.evideomixerlayout())
          .AddInt(create.nwidth())
          .AddInt(create.nheight())
          .AddInt(create.nframe());
      // Raised before the device events below, which refer to this mixer by its id.
      Send(msg::kOnVideoMixerCreated, created.ToString());
      // A create notice can already list devices, so each is reported as if it had been added
      // separately.
      for (const MAddVideoMixerDevMessage& device : create.maddvideomixerdevmsglist()) {
        ParamXml added;
        added.AddString(create.smediaid())
            .AddLongLong(device.mopenvideomsg().ndstuserid())
            .AddString(device.mopenvideomsg().sdstmediaid())
            .AddInt(device.npos());
        Post(msg::kOnVideoMixerDeviceAdded, added.ToString());
      }
      // The address comes from this member's own media configuration and not from the notice. No
      // channel is created here; OpenVideoDevice does that when the picture is viewed.
      const MediaServer server = Server(moterra::kVideoMixerMediaType);
      VideoMixerObj obj;
      obj.sMediaID = create.smediaid();
      obj.nServerID = static_cast<std::int32_t>(create.nserverid());
      obj.sIp = server.ip;
      obj.nPort = server.port;
      obj.nIOType = IoTypeOf(server.ioType);
      addVideoMixerObjMap(create.smediaid(), obj);
      break;
    }
    case EMGROPERTYPE_DESTROY: {
      const std::string id = mixer.mdestroyvideomixermsg().smediaid();
      ParamXml destroyed;
      destroyed.AddString(id);
      Post(msg::kOnVideoMixerDestroyed, destroyed.ToString());
      if (const auto list = m_MixerDeviceMap.find(id); list != m_MixerDeviceMap.end()) {
        // Iterates over a copy, as RemoveOwnDevice erases from the list itself. A device another
        // mixer still uses keeps sending.
        for (const std::string& device : std::vector(list->second)) RemoveOwnDevice(id, device);
        m_MixerDeviceMap.erase(id);
      }
      if (const auto it = m_VideoMixerObjMap.find(id); it != m_VideoMixerObjMap.end()) {
        // Runs before the erase, as the record supplies the media id and the window to close.
        CloseMixedPicture(it->second);
        PALVO_LOG(5, "m_VideoMixerObjMap.erase sMediaID = %s pObj = %p", id.c_str(),
                  static_cast<const void*>(&it->second));
        m_VideoMixerObjMap.erase(it);
      }
      break;
    }
    case EMGROPERTYPE_ADD: {
      const MAddVideoMixerDevMessage& add = mixer.maddvideomixerdevmsg();
      ParamXml added;
      added.AddString(add.smediaid())
          .AddLongLong(add.mopenvideomsg().ndstuserid())
          .AddString(add.mopenvideomsg().sdstmediaid())
          .AddInt(add.npos());
      Post(msg::kOnVideoMixerDeviceAdded, added.ToString());
      break;
    }
    case EMGROPERTYPE_DEL: {
      const MDelVideoMixerDevMessage& del = mixer.mdelvideomixerdevmsg();
      ParamXml removed;
      removed.AddString(del.smediaid())
          .AddLongLong(del.mopenvideomsg().ndstuserid())
          .AddString(del.mopenvideomsg().sdstmediaid());
      Post(msg::kOnVideoMixerDeviceRemoved, removed.ToString());
      break;
    }
    default:
      break;
  }
}

void CVideoMixerConfStrategy::OnRecvMessage(const QuarvMessage& envelope) {
  if (envelope.etype() != EMESSAGETYPE_DATAOPER || !envelope.has_mdataopermsg()) return;
  const MDataOperMessage& oper = envelope.mdataopermsg();
  // Operations without the mixer flag are left alone. The two size checks let this method and
  // OnServerOpen read entry 0 without testing again.
  if (!oper.bvideomixer() || oper.smediaidlist_size() == 0 || oper.mdstusermediamsglist_size() == 0) return;
  if (oper.emediaopertype() == EMEDIAOPER_OPEN) {
    OnServerOpen(oper);
  } else if (oper.emediaopertype() == EMEDIAOPER_CLOSE &&
             oper.mdstusermediamsglist(0).nuserid() == GetUserID()) {
    RemoveOwnDevice(oper.svideomixermediaid(), oper.smediaidlist(0));
  }
}

// Handles the server's open operation for either side. This member may have asked for the device,
// may own it, or both when adding an own camera, in which case both parts run.
void CVideoMixerConfStrategy::OnServerOpen(const MDataOperMessage& oper) {
  const std::string& device = oper.smediaidlist(0);
  const std::string& mixer = oper.svideomixermediaid();
  const std::int64_t own = GetUserID();
  const std::int64_t target = oper.mdstusermediamsglist(0).nuserid();
  // This is the video relay, not the mixer server: the owner sends the device there, and the mixer
  // is told to fetch it from the same address.
  const MediaServer server = Server(moterra::kVideoMediaType);
  if (oper.msrcusermediamsg().nuserid() == own) {
    // This member put the device into the mixer: the mixer server fetches
    // it from the video relay.
    PALVO_LOG_DETAIL("nIOServiceType = %d", server.ioType);
    std::string command;
    ConfCmdSerializer::BuildAddMixerMediaDataMsg(MixerServerID(mixer), mixer, target, device,
                                                 PositionOf(oper), server.ip, server.port,
                                                 IoTypeOf(server.ioType), command);
    SendMixerCommand(mixer, command);
  }
  if (target != own) return;
  // Checked before the map is touched, so a refused device leaves neither a list entry nor a
  // channel.
  if (!m_ownDevices.MayServe(own, device)) {
    PALVO_LOG_ERROR(
        "CVideoMixerConfStrategy: mixer %s asked for %s, which is not an own device in use: not sent",
        mixer.c_str(), device.c_str());
    return;
  }
  // Has to be worked out before the device is listed, or it would find itself. For a camera
  // joining A it is false and sending starts; joining B later it is true and the camera is only
  // listed.
  bool sent = false;
  for (const auto& [id, devices] : m_MixerDeviceMap)
    sent = sent || std::find(devices.begin(), devices.end(), device) != devices.end();
  std::vector<std::string>& list = m_MixerDeviceMap[mixer];
  // A repeated open for the same mixer changes nothing, so one removal is enough to undo it.
  if (std::find(list.begin(), list.end(), device) != list.end()) return;
  list.push_back(device);
  if (sent) return;
  // The channel comes first, so the data has somewhere to go when sending starts.
  CreateChannel(device, server);
  SendMedia(msg::kStartSendVideoData, device);
}

// ---- Mixed video to SIP/H.323 ----

int CVideoMixerConfStrategy::OpenMixerVideoToSipH323(std::int32_t, std::int64_t, std::int64_t nSipH323UserID,
                                                     const char* szMixerDeviceID) {
  // The route starts at the mixer server, since the mixed picture comes from there and not from a
  // member's relay channel.
  const MediaServer server = Server(moterra::kVideoMixerMediaType);
  std::string bytes;
  ConfCmdSerializer::BuildAddTransRouterMessage(MixerText(szMixerDeviceID), nSipH323UserID, server.ip,
                                                server.port, bytes);
  PostQuarvMessageData(m_core, bytes);
  return 0;
}

int CVideoMixerConfStrategy::CloseMixerVideoToSipH323(std::int32_t, std::int64_t, std::int64_t nSipH323UserID,
                                                      const char* szMixerDeviceID) {
  std::string bytes;
  // Mixer id and participant are enough to name the route, so no server address is looked up here.
  ConfCmdSerializer::BuildDelTransRouterMessage(MixerText(szMixerDeviceID), nSipH323UserID, bytes);
  PostQuarvMessageData(m_core, bytes);
  return 0;
}

// ---- Leaving ----

void CVideoMixerConfStrategy::onExitConf(std::int64_t nConfGroupID) {
  PALVO_LOG_DETAIL("CVideoMixerConfStrategy::onExitConf nGroupID = %lld",
                   static_cast<long long>(nConfGroupID));
  // Works on a copy for the same reason as onGetVideoMsg. Going through RemoveOwnDevice means a
  // camera in several mixers is stopped once, at its last one.
  for (const auto& [mixer, devices] : std::map(m_MixerDeviceMap))
    for (const std::string& device : devices) RemoveOwnDevice(mixer, device);
  // RemoveOwnDevice leaves empty lists behind, which must not carry over into the next conference.
  m_MixerDeviceMap.clear();
  // Closing changes the records but not the map, so it can be walked directly and cleared
  // afterwards.
  for (auto& [id, obj] : m_VideoMixerObjMap) CloseMixedPicture(obj);
  m_VideoMixerObjMap.clear();
}
