#pragma once

// CVideoMixerConfStrategy: mixed videos of a conference. A mixer server
// composes members' devices into one picture; the picture is named by its
// mixer device id, which is also the media id of the mixer's video channel
// and the device id under which members open it (10502 and 10503 with
// video type 4).
//   - The creator opens the mixer's channel (122), commands the mixer server
//     on it (123: create, join, add, remove) and announces each change on
//     the conference channel (118, type 17); announcements become GUI
//     events (21601-21604) on every member's client.
//   - Putting a device into a mixer asks the server (101) to have its owner
//     send it; the owner's client serves it to the mixer (122, 124) while it
//     stands in at least one mixer's list and OwnVideoDevices allows it.
//   - A device that leaves the device list, or may be served no more, leaves
//     every mixer it stood in, announced with bNotify true.
//   - A mixed video is routed to a SIP/H.323 participant and withdrawn (101).
//
// Threads: every handler and strategy operation runs on core pool 0; the
// maps need no lock.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "IConfStrategy.h"
#include "OwnVideoDevices.h"

namespace moterra {

// The media type of the mixer server (EMEDIATYPE_VIDEOMIXER).
inline constexpr int kVideoMixerMediaType = 15;

}  // namespace moterra

class CVideoMixerConfStrategy : public CGlobalController, public IConfStrategy {
 public:
  CVideoMixerConfStrategy();
  ~CVideoMixerConfStrategy() override;

  void Initialize(CoreInterface* core) override;
  void Uninitialize() override;

  void OnRecvMessage(const QuarvMessage& envelope) override;
  void OnRecvConfMediaMsg(const MConfTransMessage& message) override;
  void onExitConf(std::int64_t nConfGroupID) override;

  // Bus handlers, pool 0.
  int CreateVideoMixer(const char* szMixerDeviceID, std::int32_t nVideoMixerLayout, std::int32_t nVideoWidth,
                       std::int32_t nVideoHeight, std::int32_t nFrameRate);
  int DestroyVideoMixer(const char* szMixerDeviceID);
  int AddVideoMixerDevID(const char* szMixerDeviceID, std::int64_t nUserID, const char* szDeviceID,
                         std::int32_t nPosition);
  int DelVideoMixerDevID(const char* szMixerDeviceID, std::int64_t nUserID, const char* szDeviceID);
  int OpenVideoDevice(std::int32_t nGroupType, std::int64_t nGroupID, std::int32_t nVideoType,
                      std::int64_t nUserID, const char* szDeviceID, std::int32_t nCustomData);
  int CCloseVideoDevice(std::int32_t nGroupType, std::int64_t nGroupID, std::int32_t nVideoType,
                        std::int64_t nUserID, const char* szDeviceID, std::int32_t nCustomData);
  int OpenMixerVideoToSipH323(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nSipH323UserID,
                              const char* szMixerDeviceID);
  int CloseMixerVideoToSipH323(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nSipH323UserID,
                               const char* szMixerDeviceID);
  int onGetVideoMsg(const char* szVideosXml, std::int32_t nCustomData);

  // Pool 0, for tests: the own devices each mixer holds.
  const std::map<std::string, std::vector<std::string>>& MixerDevices() const { return m_MixerDeviceMap; }

 private:
  struct VideoMixerObj {
    std::string sMediaID;
    std::int32_t nServerID = 0;
    std::string sIp;
    std::int32_t nPort = 0;
    std::int32_t nIOType = 0;
    std::int32_t nWindow = 0;
    bool bChannelOpen = false;
  };
  struct MediaServer {
    std::string ip;
    int port = 0;
    int ioType = 0;
  };

  MediaServer Server(int mediaType);
  // False when the mixer is recorded with a view already.
  bool addVideoMixerObjMap(const std::string& sMediaID, const VideoMixerObj& obj);
  // The recorded server id of a mixer, 0 when it is not recorded.
  std::int32_t MixerServerID(const std::string& sMediaID) const;
  void CloseMixedPicture(VideoMixerObj& obj);
  // Removes an own device from a mixer's list; stops sending it when it
  // stands in no list any more.
  void RemoveOwnDevice(const std::string& sMixerID, const std::string& sDevID);
  void OnMixerNotice(const MVideoMixerMessage& mixer);
  void OnServerOpen(const MDataOperMessage& oper);
  // The mixer device request of an own add or remove.
  void PostDeviceRequest(bool open, const std::string& sMixerID, std::int64_t nUserID,
                         const std::string& sDevID, std::int32_t nPosition);
  std::int32_t ServerOf(std::int64_t nUserID) const;
  void Announce(const std::string& bytes);
  // The announcement, sent, then handled as the channel would bring it.
  void AnnounceAndTake(const std::string& bytes);
  void SendMixerCommand(const std::string& sMixerID, const std::string& bytes);
  void CreateChannel(const std::string& mediaId, const MediaServer& server);
  void SendMedia(int msgId, const std::string& mediaId);
  void Post(int msgId, const std::string& params);
  void Send(int msgId, const std::string& params);

  CoreInterface* m_core = nullptr;
  std::map<std::string, VideoMixerObj> m_VideoMixerObjMap;
  std::map<std::string, std::vector<std::string>> m_MixerDeviceMap;
  moterra::OwnVideoDevices m_ownDevices;
  Fundara::HandlerTable m_handlers;
};
