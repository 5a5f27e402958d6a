#pragma once

// Conference requests (see BaseCoreCmdSender.h): the conference family,
// the group requests of type 4 and the recorded videos' list. The Set...
// methods send a difference document carrying the conference id and the
// one changed property.

#include <QList>
#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TFadexConf;
class TFadexVideoPosition;
class TUser;

class TConfCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void CreateConf(const QString& confXml, const QString& usersXml);
  void DestroyConf(int64_t confId);
  void LeaveConf(int64_t confId);
  // Invites into the current conference; nothing when there is none.
  void InviteUsers(const QList<TUser*>& users);
  void SetCanInvite(bool value, int64_t confId);
  void SetCanOperate(bool value, int64_t confId);
  void SetVoiceActivation(bool value, int64_t confId);
  void SetSyncDesktop(bool value, int64_t confId);
  void SetLayout(int layout, int64_t confId);
  void ChangeSyncVideoPosition(const QString& deviceId, const TFadexVideoPosition& position, int64_t userId);
  void EnumVods(int64_t confId);

  void Enter(int64_t confId);
  void QuickEnter(int ueType, const QString& user, int64_t userId, int64_t groupId, int userRole);
  void Resume(const QString& confXml, const QString& usersXml);
  void Exit(int64_t confId);
  void EnumMembers(int64_t groupId);
  void KickUser(int64_t userId);
  void ChangeChair(int64_t groupId, int64_t newChairUserId);
  void ApplyPermission(int type);
  void ReleasePermission(int type);
  void GrantPermission(int64_t userId, int type, int status);
  void Mute();
  void OpenSyncVideo(int64_t groupId, const QString& videosXml);
  void CancelSyncVideo(int64_t groupId, int64_t userId, const QString& deviceId);
  void OpenSyncVideoToMobile(int64_t groupId, const QString& videosXml);
  void CancelSyncVideoToMobile(int64_t groupId, int64_t userId, const QString& deviceId);

 private:
  // The difference of the current conference's id and one property.
  void ModifyProperty(int TFadexConf::*property, int value, int64_t confId);
};

}  // namespace quarv
