#pragma once

// CScreenCapConfStrategy: a member shares the screen with the conference.
// The video module captures it as a device of its own (140, 139 names it,
// 142 ends it; 143 and 144 change level and process); the strategy tells
// the GUI (21028, 21029), announces the share on the conference channel
// (118) and lets viewers open and close it as a remote video through the
// video strategy. At most one share per conference is tracked, own or
// another member's.
//
// While the own share runs, the video strategy serves its device to the
// members who open it; before and after, nobody gets it.
//
// Threads: every handler and strategy operation runs on core pool 0, and
// so do the calls into the video strategy.

#include <cstdint>
#include <string>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "IConfStrategy.h"

class CVideoConfStrategy;

namespace moterra {

// The buffer 139 fills with the capture's device id, zero-terminated.
inline constexpr int kScreenCapIDSize = 256;

}  // namespace moterra

class CScreenCapConfStrategy : public CGlobalController, public IConfStrategy {
 public:
  CScreenCapConfStrategy();
  ~CScreenCapConfStrategy() override;

  // The video strategy that opens and closes viewed shares and serves the
  // own one; null leaves viewing to nobody. Before Initialize.
  void SetVideoStrategy(CVideoConfStrategy* video) { m_video = video; }

  void Initialize(CoreInterface* core) override;
  void Uninitialize() override;

  void OnRecvConfMediaMsg(const MConfTransMessage& message) override;
  void onExitConf(std::int64_t nConfGroupID) override;

  // Bus handlers, pool 0.
  int CreateScreenCapture(std::int32_t nGroupType, std::int64_t nGroupID, std::int32_t nProcessID,
                          std::int32_t nMonitorIndex);
  int CloseScreenCapture(const char* szVideoDeviceID);
  int SetScreenCaptureLevel(const char* szVideoDeviceID, std::int32_t nLevel);
  int ScreencapStartView(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nHostUserID,
                         const char* szVideoDeviceID, std::int32_t nCustomData);
  int SetScreenCapturePID(const char* szVideoDeviceID, std::int32_t nProcessID);
  int NotifyConfUserStatus(std::int64_t nUserID);

  // The share known now; empty and 0 when none.
  const std::string& ScreenCapDevID() const { return m_sScreenCapDevID; }
  std::int64_t ScreenCapUserID() const { return m_nScreenCapUserID; }

 private:
  void StopOwnShare(const std::string& sDevID);
  void Announce(std::int64_t nGroupID, const std::string& sDevID, std::int32_t eMgrOperType);
  void PostDestroyed(const std::string& sDevID);
  void Post(int msgId, const std::string& params);
  void Send(int msgId, const std::string& params);

  CoreInterface* m_core = nullptr;
  CVideoConfStrategy* m_video = nullptr;
  std::string m_sScreenCapDevID;
  std::int64_t m_nScreenCapUserID = 0;
  std::int32_t m_nCustomData = 0;
  Fundara::HandlerTable m_handlers;
};
