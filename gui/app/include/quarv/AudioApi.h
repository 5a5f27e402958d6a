#pragma once

// The binding of the facade's audio family (the frame is described in
// ImApi.h). AudioStartPlay takes its requester instead of a custom value: the
// requester's CustomDataRegistry id travels to the module and comes back in
// the playback results. The level reports (20406, 20407) post without a log
// line; 20410, 20411 and 20412 may be sent on a module's thread and post like
// every other event. Flags of the processing switches are logged as -1 or 0.

#include <QObject>
#include <QString>
#include <cstdint>

namespace quarv {

class TAudioApi {
 public:
  TAudioApi() = delete;

  static bool RegisterCallbacks();

  static void AudioInviteChat(const QString& sessionId, int64_t dstUserId);
  static void AudioAcceptChat(const QString& sessionId, int64_t userId);
  static void AudioRefuseChat(const QString& sessionId, int64_t userId);
  static void AudioCloseChat(const QString& sessionId, int64_t dstUserId);
  static void AudioCancelChat(const QString& sessionId, int64_t dstUserId);
  static void AudioMuteMic(int64_t groupId, int64_t userId, bool mute);
  static void AudioMuteSpeaker(int64_t groupId, int64_t userId, bool mute);
  static void AudioSetSpeakerMaxVolume(int64_t groupId, int64_t userId, int volume);
  static void AudioSetMicMaxVolume(int volume);
  static void AudioEnumDevices();
  static void AudioSetDefaultDevice(const QString& deviceIn, const QString& deviceOut);
  static void AudioTestDevice(const QString& deviceIdIn, const QString& deviceIdOut);
  static void AudioStartRecord(const QString& recordId);
  static void AudioStopRecord(const QString& recordId);
  static void AudioStartPlay(const QString& fileName, QObject* requester);
  static void AudioStopPlay();
  static void AudioSetProperties(bool agc, bool aec, bool ns);
  static void AudioGetProperties();
};

}  // namespace quarv
