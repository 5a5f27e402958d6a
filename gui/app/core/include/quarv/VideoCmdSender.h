/*
 * Declares the video requests, which fall into groups by what identifies their target. The
 * one-to-one call methods name a session together with the partner and a device; the caption,
 * capture and most camera requests name a device; filter, render type and snapshot name a view.
 * Opening and closing a device need both a device and a view. Nothing is returned, so a caller
 * cannot tell from the call whether a request succeeded.
 */
#pragma once

// Video requests (see BaseCoreCmdSender.h). One-to-one video calls always
// write the call history (media type 1). The device, render, filter and
// snapshot requests carry their view's id from CustomDataRegistry.

#include <QObject>
#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

// Declaring the name is enough because EnableText only takes a reference; code that builds or
// reads the settings needs the full type.
class TVideoTextParam;

class TVideoCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void InviteChat(const QString& sessionId, int64_t userId, const QString& deviceId);
  void AcceptChat(const QString& sessionId, int64_t userId, const QString& deviceId);
  void RefuseChat(const QString& sessionId, int64_t userId, const QString& deviceId);
  void CancelChat(const QString& sessionId, int64_t userId, const QString& deviceId);
  void CloseChat(const QString& sessionId, int64_t userId, const QString& deviceId);
  void EnableDevice(const QString& deviceId, bool inUse);
  void SetVideoFilter(QObject* view, const QString& filterName, bool on);
  // The caption settings as parameters XML without declaration.
  void EnableText(const QString& deviceId, int textType, const TVideoTextParam& settings,
                  const QString& text);

  void EnumDevices(QObject* requester);
  void SetDefaultDevice(const QString& deviceId);
  void OpenDevice(TGroupType groupType, int64_t groupId, int videoType, int64_t userId,
                  const QString& deviceId, QObject* view);
  // Takes the same six values as OpenDevice, so whoever opens a device has to keep them, the view
  // included, until it is closed.
  void CloseDevice(TGroupType groupType, int64_t groupId, int videoType, int64_t userId,
                   const QString& deviceId, QObject* view);
  void SetDefaultRenderType(int renderType);
  // Acts on one view, whereas SetDefaultRenderType names none.
  void SetRenderType(QObject* view, int renderType);
  void SetLocalCapParam(const QString& deviceId, int width, int height, int frameRate, int bitRate);
  void SetRemoteCapParam(const QString& deviceId, int width, int height, int frameRate, int bitRate);
  void Snapshot(QObject* view, const QString& fileName);
  void DisableText(const QString& deviceId, int textType);
  void GetTextSettings(const QString& deviceId, int textType);
  void CamCtrlGetCommands(int camType);
  void CamCtrlGetPresets(const QString& deviceId);
  void CamCtrlSetType(const QString& deviceId, int camType, int camComm);
  void CamCtrlSendCommand(const QString& deviceId, int command, int commandParam);
  void CamCtrlSetPreset(const QString& deviceId, int presetNum, const QString& preset);
  void CamCtrlSetRemotePtz(const QString& deviceId, int enable);

 private:
  // Gets only the session id, so neither the partner nor the device can play a part in it.
  void EndCall(const QString& sessionId);
};

}  // namespace quarv
