// The audio channels of CSonvex: opening and closing them, the speakers and
// mutes, the P2P addresses, and the routing of voice packets both ways.
#include <memory>

#include "AudioPacket.h"
#include "ProtoUtil.h"
#include "Sonvex.h"
#include "mediamessage.pb.h"
#include "palvo/Log.h"

int CSonvex::CreateAudioChannel(const char* mediaId, CONNECTIONINFO* info) {
  // The record is ours whatever happens.
  std::unique_ptr<CONNECTIONINFO> record(info);
  const std::string id = mediaId ? mediaId : "";
  if (id.empty() || !record) {
    PALVO_LOG_ERROR("CSonvex::CreateAudioChannel without a media id or connect record");
    return 0;
  }
  bool newUse = false;
  {
    // Decided with the session under the media-map lock: a channel asked for
    // after the signalling drop neither opens nor takes the device, and one
    // asked for before it is in the set that the drop closes.
    CMutexProxy hold(m_MediaProxyMutex);
    if (!LoginSessionOpen()) {
      PALVO_LOG(3, "CSonvex::CreateAudioChannel mediaid=%s: the login session has ended", id.c_str());
      return 0;
    }
    std::lock_guard<std::mutex> lock(m_channelMutex);
    newUse = m_deviceChannels.insert(id).second;
  }
  // A channel opened again after its connection was lost keeps its use.
  if (newUse) OpenDevice();
  PALVO_LOG(3, "CSonvex::CreateAudioChannel OpenDevice mediaid=%s", id.c_str());
  CreateChannel(id, *record);
  return 0;
}

int CSonvex::CloseAudioChannel(const char* mediaId) {
  const std::string id = mediaId ? mediaId : "";
  // The peer-to-peer side first: attempts still running end with it.
  CloseCandidates(id);
  ClearCandidates(id);
  DelProxyInfoOfMedia(id);
  const bool closed = closeMediaChannel(id);
  bool held = false;
  {
    std::lock_guard<std::mutex> lock(m_channelMutex);
    held = m_deviceChannels.erase(id) > 0;
  }
  if (!closed) PALVO_LOG(3, "CSonvex::CloseAudioChannel mediaid=%s does't exist", id.c_str());
  // A channel whose connection stays for other media ids is closed all the
  // same: its mutes go and its use of the device ends.
  if (!held) return 0;
  {
    std::lock_guard<std::mutex> lock(m_speakerMuteMutex);
    std::erase_if(m_speakerMutes, [&](const auto& entry) { return entry.first.second == id; });
  }
  CloseDevice();
  std::lock_guard<std::mutex> lock(m_micMuteMutex);
  m_micMutes.erase(id);
  return 0;
}

void CSonvex::reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) {
  std::string ip = sIP;
  int port = nPort;
  int ioType = IO_SERVICE_TCP;
  GetMediaServerAddrAndType(kAudioMediaType, ip, port, ioType);
  {
    std::lock_guard<std::mutex> lock(m_channelMutex);
    // Closed meanwhile (163 or lost signalling): it stays closed.
    if (m_deviceChannels.count(sMediaID) == 0) return;
  }
  PALVO_LOG(3, "CSonvex::reCreateMediaChannel mediaid=%s %s:%d", sMediaID.c_str(), ip.c_str(), port);
  CreateAudioChannel(sMediaID.c_str(), CreateConnectInfo(ip.c_str(), port, ioType));
}

void CSonvex::vGetConnectData(const std::string& sMediaID, std::string& out) {
  MMediaDataMessage data;
  MRouterTableMessage* table = data.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  table->set_nuserid(GetUserID());
  const int ueType = GetUEType();
  if (EUETYPE_IsValid(ueType)) table->set_euetype(static_cast<EUETYPE>(ueType));
  table->add_smediaidlist(sMediaID);
  table->set_bserver(false);
  out = palvo::proto::SerializePartial(data);
}

void CSonvex::vGetReleaseData(const std::string&, std::string& out) { out.clear(); }

void CSonvex::vOnOpenOK(const std::string&, CMediaProxy* pProxy) {
  PALVO_LOG(3, "CSonvex::vOnOpenOK %p", static_cast<void*>(pProxy));
}

void CSonvex::vOnCloseConnect(CMediaProxy* pProxy) {
  PALVO_LOG(3, "CSonvex::vOnCloseConnect %p", static_cast<void*>(pProxy));
}

void CSonvex::SendAudioPacket(const void* block, int bytes) {
  const std::string packet = sonvex::MakeAudioPacket(GetUserID(), block, bytes);
  MediaProxyMap* map = nullptr;
  std::unique_ptr<CMutexProxy> hold(LockMediaProxyMap(map));
  for (const auto& [mediaId, proxy] : *map) {
    // Nothing waits for a channel that is not up yet.
    if (!proxy || !proxy->IsConnected()) continue;
    {
      std::lock_guard<std::mutex> lock(m_micMuteMutex);
      auto it = m_micMutes.find(mediaId);
      if (it != m_micMutes.end() && it->second) continue;
    }
    proxy->vSendData(packet.data(), static_cast<int>(packet.size()));
  }
}

void CSonvex::vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) {
  sonvex::AudioPacket packet;
  if (!sonvex::ReadAudioPacket(data, length, packet)) return;
  if (packet.sender == 0) {
    int suppressed = 0;
    if (m_badPacketLog.Allow(suppressed))
      PALVO_LOG_ERROR("错误的音频数据包，缺乏发送端信息 (%d more since the last line)", suppressed);
    return;
  }
  const std::string mediaId = GetMediaIDOfProxy(pProxy);
  {
    std::lock_guard<std::mutex> lock(m_speakerMuteMutex);
    auto it = m_speakerMutes.find({packet.sender, mediaId});
    if (it != m_speakerMutes.end() && it->second) return;
  }
  if (sonvex::CAudioTermProxy* term = m_term.get())
    term->ReceivePacket(packet.block, packet.blockBytes, packet.sender);
}

int CSonvex::UpdateSpeakerStatus(std::int64_t userId, bool add, std::int32_t bits) {
  std::lock_guard<std::mutex> lock(m_speakersMutex);
  if (add) {
    m_speakers[userId] |= bits;
    PALVO_LOG(3, "CSonvex::UpdateSpeakerStatus addspeaker %lld", static_cast<long long>(userId));
    m_term->AddSpeaker(userId);
    return 0;
  }
  auto it = m_speakers.find(userId);
  if (it != m_speakers.end()) {
    it->second &= ~bits;
    if (it->second == 0) {
      PALVO_LOG(3, "CSonvex::UpdateSpeakerStatus delspeaker %lld", static_cast<long long>(userId));
      m_speakers.erase(it);
      m_term->RemoveSpeaker(userId);
    }
  }
  // A user who stops speaking in a conference is no longer its speaker.
  constexpr int kConferenceSpeaker = 4;
  std::lock_guard<std::mutex> state(m_stateMutex);
  if (userId == m_nVadSpeaker && bits == kConferenceSpeaker) m_nVadSpeaker = 0;
  return 0;
}

int CSonvex::MuteSpeaker(bool mute, std::int64_t userId, const char* mediaId) {
  const std::string id = mediaId ? mediaId : "";
  {
    std::lock_guard<std::mutex> lock(m_speakerMuteMutex);
    m_speakerMutes[{userId, id}] = mute;
  }
  if (mute) return 0;
  std::lock_guard<std::mutex> lock(m_volumeMutex);
  auto it = m_userVolumes.find(userId);
  if (it != m_userVolumes.end()) m_term->SetUserVolume(userId, it->second);
  return 0;
}

int CSonvex::MuteMic(bool mute, const char* mediaId) {
  const std::string id = mediaId ? mediaId : "";
  PALVO_LOG(3, "CSonvex::MuteMic mediaid=%s,bMute=%d", id.c_str(), mute ? 1 : 0);
  std::lock_guard<std::mutex> lock(m_micMuteMutex);
  m_micMutes[id] = mute;
  return 0;
}

int CSonvex::GetAddress(char* firstIp, std::int32_t* firstPort, char* secondIp, std::int32_t* secondPort) {
  CP2PAddress::GetAddress(firstIp, firstPort, secondIp, secondPort);
  return 0;
}

int CSonvex::OnGetAddress(const char* firstIp, std::int32_t firstPort, const char* secondIp,
                          std::int32_t secondPort) {
  SetAddress(firstIp ? firstIp : "", firstPort, secondIp ? secondIp : "", secondPort);
  StartListen();
  return 0;
}
