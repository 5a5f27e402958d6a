#pragma once

// The binding of the facade's conference family (the frame is described in
// ImApi.h). The wrappers that send a large XML text log its address and hand
// its UTF-8 bytes to the log as data. 20112 and 20113 may be sent on the
// conference module's thread and post like every other event.

#include <QString>
#include <cstdint>

namespace quarv {

class TConfApi {
 public:
  TConfApi() = delete;

  static bool RegisterCallbacks();

  static void ConfEnter(int64_t confId);
  static void ConfQuickEnter(int ueType, const QString& user, int64_t userId, int64_t groupId, int userRole);
  static void ConfResume(const QString& confXml, const QString& usersXml);
  static void ConfExit(int64_t confId);
  static void ConfEnumMembers(int64_t groupId);
  static void ConfKickUser(int64_t userId);
  static void ConfChangeChair(int64_t groupId, int64_t newChairUserId);
  static void ConfApplyPermission(int type);
  static void ConfReleasePermission(int type);
  static void ConfGrantPermission(int64_t userId, int type, int status);
  static void ConfMute();
  static void ConfOpenSyncVideo(int64_t groupId, const QString& videosXml);
  static void ConfChangeSyncVideoPosition(int64_t userId, const QString& deviceId,
                                          const QString& positionXml);
  static void ConfCancelSyncVideo(int64_t groupId, int64_t userId, const QString& deviceId);
  static void ConfOpenSyncVideoToMobile(int64_t groupId, const QString& videosXml);
  static void ConfCancelSyncVideoToMobile(int64_t groupId, int64_t userId, const QString& deviceId);
};

}  // namespace quarv
