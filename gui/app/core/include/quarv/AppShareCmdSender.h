/*
 * Declares the requests of application sharing in two groups. One-to-one sharing, from invitation
 * through remote control to closing, is keyed by a session id. Shares in a group are created and
 * viewed by group, then addressed by video device id.
 */
#pragma once

// Application sharing requests (see BaseCoreCmdSender.h). The invitations
// and views carry their requester's id from CustomDataRegistry.

#include <QObject>
#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TAppShareCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void InviteChat(const QString& sessionId, int64_t dstUserId, int64_t hostUserId, QObject* requester);
  void AcceptChat(const QString& sessionId, QObject* requester);
  void RefuseChat(const QString& sessionId);
  void CancelChat(const QString& sessionId);
  void CloseChat(const QString& sessionId);
  void ApplyControl(const QString& sessionId);
  void AcceptControl(const QString& sessionId);
  void RefuseControl(const QString& sessionId);
  void ReleaseControl(const QString& sessionId);
  // Returns nothing: the device id that DestroyShare, SetLevel and SetProcessID need is not handed
  // back here, so a caller must learn it from a later event.
  void CreateShare(TGroupType groupType, int64_t groupId, int processId, int monitorIndex);
  void DestroyShare(const QString& videoDeviceId);
  void SetLevel(const QString& videoDeviceId, int level);
  void SetProcessID(const QString& videoDeviceId, int processId);
  void StartView(TGroupType groupType, int64_t groupId, int64_t hostUserId, const QString& videoDeviceId,
                 QObject* requester);
  void SendControlData(const QString& videoDeviceId, const QString& dataXml);
};

}  // namespace quarv
