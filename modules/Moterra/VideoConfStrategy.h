#pragma once

// CVideoConfStrategy: the members' cameras inside a conference.
//   - Viewing: the GUI opens another member's device in a view (10502, video
//     type 1); the server is asked to route it here (an invitation, 101),
//     and its open answer creates the receive channel (122) and the render
//     (133). Closing undoes both. An own device only starts capture and the
//     local preview.
//   - Serving: the server reports that a member opens one of our devices;
//     capture is held, the first viewer creates the send channel and starts
//     sending (122, 124), the last one leaving stops it (125, 126). Only a
//     device OwnVideoDevices allows is served.
//   - Synchronised video: the chair's choice of videos goes out on the
//     conference channel (118) and comes back as GUI events (20109-20113).
//   - Video to SIP/H.323: a device is routed to such a participant or
//     withdrawn (101).
//
// Capture holds: the video module keys its capture views by the view id, so
// the strategy's own hold on a device's capture is a view id of its own per
// device, negative (the GUI's are positive hosts) and never 0 or -1.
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

// The video type of a camera in 10502 and 10503; 4 is a mixed video.
inline constexpr int kVideoTypeCamera = 1;
inline constexpr int kVideoTypeMixer = 4;
// The media type of the video relay (EMEDIATYPE_VIDEO).
inline constexpr int kVideoMediaType = 1;
// The tag of the strategies' own device requests (10501): "MV".
inline constexpr int kVideoStrategyTag = 0x4d56;
// The first capture-hold view id; each further device takes the next lower.
inline constexpr std::int32_t kFirstCaptureHold = -2;

// Whether a 10502 or 10503 request is a conference's: group type 4 or a
// group id; the IM module's one-to-one views have neither.
bool IsConferenceVideoRequest(std::int32_t nGroupType, std::int64_t nGroupID);

}  // namespace moterra

class CVideoConfStrategy : public CGlobalController, public IConfStrategy {
 public:
  CVideoConfStrategy();
  ~CVideoConfStrategy() override;

  void Initialize(CoreInterface* core) override;
  void Uninitialize() override;

  void OnRecvMessage(const QuarvMessage& envelope) override;
  void OnRecvConfMediaMsg(const MConfTransMessage& message) override;
  void onEnterConf() override;
  void onExitConf(std::int64_t nConfGroupID) override;

  // Bus handlers, pool 0.
  int OpenVideoDevice(std::int32_t nGroupType, std::int64_t nGroupID, std::int32_t nVideoType,
                      std::int64_t nUserID, const char* szDeviceID, std::int32_t nCustomData);
  int CCloseVideoDevice(std::int32_t nGroupType, std::int64_t nGroupID, std::int32_t nVideoType,
                        std::int64_t nUserID, const char* szDeviceID, std::int32_t nCustomData);
  int SyncConfOpenVideo(std::int64_t nGroupID, const char* szVideosXml);
  int CancelSyncConfOpenVideo(std::int64_t nGroupID, std::int64_t nUserID, const char* szDeviceID);
  int SyncConfOpenVideoToMobile(std::int64_t nGroupID, const char* szVideosXml);
  int CancelSyncConfOpenVideoToMobile(std::int64_t nGroupID, std::int64_t nUserID, const char* szDeviceID);
  int ChangeSyncConfOpenVideoPos(std::int64_t nUserID, const char* szDeviceID, const char* szPositionXml);
  int OpenVideoToSip(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nSipH323UserID,
                     std::int64_t nDstUserID, const char* szDestDeviceID);
  int CloseVideoToSip(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nSipH323UserID,
                      std::int64_t nDstUserID, const char* szDestDeviceID);
  int NotifyConfUserStatus(std::int64_t nUserID);
  int onGetVideoMsg(const char* szVideosXml, std::int32_t nCustomData);

  // The device of the own screen share while it runs, else empty: served
  // like an own camera in use.
  void SetOwnScreenShare(const std::string& sDevID) { m_sOwnScreenShare = sDevID; }

  // Pool 0, for tests: the viewers of each own device.
  const std::map<std::string, std::vector<std::int64_t>>& Viewers() const { return m_beOpenVideoUserIDMap; }

 private:
  struct OpenDevice {
    std::int64_t owner = 0;
    std::int32_t window = 0;
    bool channelOpen = false;
  };
  struct LocalDevice {
    std::int64_t user = 0;
    std::int32_t hold = 0;
  };

  // Holds the capture of an own device unless it is held already.
  void HoldCapture(const std::string& sDevID);
  // Whether another member may be sent this own device now.
  bool MayServe(const std::string& sDevID) const;
  bool addOpenDeviceIDMap(const std::string& sDevID, std::int64_t owner, std::int32_t window);
  // The record's window value, removed; 0 without a record.
  std::int32_t delOpenDeviceIDMap(const std::string& sDevID);
  void addBeOpenVideoUserIDMap(const std::string& sDevID, std::int64_t viewer);
  void delBeOpenVideoUserIDMap(const std::string& sDevID, std::int64_t viewer);
  void OnServerOpen(const MDataOperMessage& oper);
  void SyncOpen(std::int64_t nGroupID, const char* szVideosXml, std::int32_t eConfType);
  void SyncCancel(std::int64_t nGroupID, std::int64_t nUserID, const char* szDeviceID,
                  std::int32_t eConfType);
  void OnSyncNotice(std::int32_t eConfType, std::int32_t eOper,
                    const google::protobuf::RepeatedPtrField<MOpenVideoMessage>& videos);
  // The server id of a member: the own one for the own id, else the member
  // domain cache's, 0 when unknown.
  std::int32_t ServerOf(std::int64_t nUserID) const;
  void Announce(std::int64_t nGroupID, const std::string& bytes);
  void CreateChannel(const std::string& sDevID);
  void SendMedia(int msgId, const std::string& sDevID);
  void SendUser(int msgId, std::int64_t nUserID);
  void PostView(int msgId, std::int64_t nUserID, const std::string& sDevID, std::int32_t window, bool show);
  void Post(int msgId, const std::string& params);
  void Send(int msgId, const std::string& params);

  CoreInterface* m_core = nullptr;
  std::map<std::string, std::vector<std::int64_t>> m_beOpenVideoUserIDMap;
  std::map<std::string, OpenDevice> m_OpenDeviceIDMap;
  std::map<std::string, LocalDevice> m_LocalDeviceIDMap;
  std::int32_t m_nNextHold = moterra::kFirstCaptureHold;
  moterra::OwnVideoDevices m_ownDevices;
  std::string m_sOwnScreenShare;
  Fundara::HandlerTable m_handlers;
};
