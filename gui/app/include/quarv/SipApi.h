#pragma once

// The binding of the facade's SIP and H.323 family (the frame is described in
// ImApi.h). The level report posts without a log line; the video "window"
// reports carry render-surface ids, copied through unchanged.

#include <QString>
#include <cstdint>

#include "quarv/UIType.h"

namespace quarv {

class TSipApi {
 public:
  TSipApi() = delete;

  static bool RegisterCallbacks();

  static void SipInviteChat(const QString& uri, bool video);
  static void SipAcceptChat(const QString& uri, bool video);
  static void SipCloseChat(const QString& uri);
  static void SipSecondDial(const QString& uri, const QString& dialNum);
  static void SipMuteMic(bool mute);
  static void SipMuteSpeaker(bool mute);
  static void SipSetMicMaxVolume(int volume);
  static void SipSetSpeakerMaxVolume(int volume);
  static void SipH323GroupInvite(TGroupType groupType, int64_t groupId, int sipH323CallType,
                                 const QString& callUri, const QString& nickname);
  static void SipH323GroupDestroy(TGroupType groupType, int64_t groupId, int sipH323CallType,
                                  const QString& callUri, int64_t sipH323UserId);
  static void SipH323GroupOpenVideoToSipH323(TGroupType groupType, int64_t groupId, int64_t sipH323UserId,
                                             int64_t dstUserId, const QString& destDeviceId);
  static void SipH323GroupCloseVideoToSipH323(TGroupType groupType, int64_t groupId, int64_t sipH323UserId,
                                              int64_t dstUserId, const QString& destDeviceId);
  static void SipH323GroupOpenMixerVideoToSipH323(TGroupType groupType, int64_t groupId,
                                                  int64_t sipH323UserId, const QString& mixerDeviceId);
  static void SipH323GroupCloseMixerVideoToSipH323(TGroupType groupType, int64_t groupId,
                                                   int64_t sipH323UserId, const QString& mixerDeviceId);
};

}  // namespace quarv
