#pragma once

// The binding of the facade's video family (the frame is described in
// ImApi.h). The wrappers that carry custom data take their requester: its
// CustomDataRegistry id goes to the module, which hands it back (in a
// pointer-sized value in the window, size, render-type and bit-rate reports).
// The bit-rate report posts without a log line; 20507 may be sent on a
// module's thread and posts like every other event.

#include <QObject>
#include <QString>
#include <cstdint>

#include "quarv/UIType.h"

namespace quarv {

class TVideoApi {
 public:
  TVideoApi() = delete;

  static bool RegisterCallbacks();

  static void VideoEnumDevices(QObject* requester);
  static void VideoSetDefaultDevice(const QString& deviceId);
  static void VideoEnableDevice(const QString& deviceId, int inUse);
  static void VideoInviteChat(const QString& sessionId, int64_t userId, const QString& deviceId);
  static void VideoAcceptChat(const QString& sessionId, int64_t userId, const QString& deviceId);
  static void VideoRefuseChat(const QString& sessionId, int64_t userId, const QString& deviceId);
  static void VideoCloseChat(const QString& sessionId, int64_t userId, const QString& deviceId);
  static void VideoCancelChat(const QString& sessionId, int64_t userId, const QString& deviceId);
  static void VideoOpenDevice(TGroupType groupType, int64_t groupId, int videoType, int64_t userId,
                              const QString& deviceId, QObject* requester);
  static void VideoCloseDevice(TGroupType groupType, int64_t groupId, int videoType, int64_t userId,
                               const QString& deviceId, QObject* requester);
  static void VideoSetDefaultRenderType(int renderType);
  static void VideoSetRenderType(QObject* requester, int renderType);
  static void VideoSetLocalCapParam(const QString& deviceId, int videoWidth, int videoHeight, int frameRate,
                                    int bitRate);
  static void VideoSetRemoteCapParam(const QString& deviceId, int videoWidth, int videoHeight, int frameRate,
                                     int bitRate);
  static void VideoSetVideoFilter(QObject* requester, const QString& filterName, int value);
  static void VideoSnapshot(QObject* requester, const QString& fileName);
  static void VideoEnableText(const QString& deviceId, int type, const QString& text,
                              const QString& paramsXml);
  static void VideoDisableText(const QString& deviceId, int type);
  static void VideoGetTextSettings(const QString& deviceId, int type);
  static void VideoCamCtrlGetCommands(int camType);
  static void VideoCamCtrlGetPresets(const QString& deviceId);
  static void VideoCamCtrlSetType(const QString& deviceId, int camType, int camComm);
  static void VideoCamCtrlSendCommand(const QString& deviceId, int command, int commandParam);
  static void VideoCamCtrlSetPreset(const QString& deviceId, int presetNum, const QString& preset);
  static void VideoCamCtrlSetRemotePtz(const QString& deviceId, int enable);
};

}  // namespace quarv
