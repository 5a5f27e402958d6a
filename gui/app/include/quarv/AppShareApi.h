#pragma once

// The binding of the facade's application-sharing family (the frame is
// described in ImApi.h). The wrappers that carry custom data take their
// requester and pass its CustomDataRegistry id. Five wrappers keep the
// names (and log texts) "TAppShareApi.<Name>".

#include <QObject>
#include <QString>
#include <cstdint>

#include "quarv/UIType.h"

namespace quarv {

class TAppShareApi {
 public:
  TAppShareApi() = delete;

  static bool RegisterCallbacks();

  static void AppShareInviteChat(const QString& sessionId, int64_t dstUserId, int64_t hostUserId,
                                 QObject* requester);
  static void AppShareAcceptChat(const QString& sessionId, QObject* requester);
  static void AppShareRefuseChat(const QString& sessionId);
  static void AppShareCancelChat(const QString& sessionId);
  static void AppShareCloseChat(const QString& sesionId);
  static void AppShareApplyControl(const QString& sessionId);
  static void AppShareAcceptControl(const QString& sessionId);
  static void AppShareRefuseControl(const QString& sessionId);
  static void ReleaseControl(const QString& sessionId);
  static void AppShareCreate(TGroupType groupType, int64_t groupId, int processId, int monitorIndex);
  static void AppShareDestroy(const QString& videoDeviceId);
  static void SetLevel(const QString& videoDeviceId, int level);
  static void SetProcessID(const QString& videoDeviceId, int processId);
  static void StartView(TGroupType groupType, int64_t groupId, int64_t hostUserId,
                        const QString& videoDeviceId, QObject* requester);
  static void SendControlData(const QString& videoDeviceId, const QString& dataXml);
};

}  // namespace quarv
