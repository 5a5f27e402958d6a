#pragma once

// Audio requests (see BaseCoreCmdSender.h). One-to-one calls write the call
// history only for a plain audio session, never for the audio of a video
// call or of an application share.

#include <QObject>
#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TAudioCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void InviteChat(const QString& sessionId, int64_t userId);
  void AcceptChat(const QString& sessionId, int64_t userId);
  void RefuseChat(const QString& sessionId, int64_t userId);
  void CancelChat(const QString& sessionId, int64_t userId);
  void CloseChat(const QString& sessionId, int64_t userId);
  void MuteMic(int64_t groupId, int64_t userId, bool mute);
  void MuteSpeaker(int64_t groupId, int64_t userId, bool mute);
  void SetSpeakerMaxVolume(int64_t groupId, int64_t userId, int volume);
  void SetMicMaxVolume(int volume);
  void EnumDevices();
  void SetDefaultDevice(const QString& deviceIn, const QString& deviceOut);
  void TestDevice(const QString& deviceIdIn, const QString& deviceIdOut);
  // No export ends a device test: nothing is sent.
  void EndTestDevice(const QString& deviceIdIn, const QString& deviceIdOut);
  void StartRecord(const QString& recordId);
  void StopRecord(const QString& recordId);
  void StartPlay(const QString& fileName, QObject* requester);
  void StopPlay();

 private:
  void EndCall(const QString& sessionId);
};

}  // namespace quarv
