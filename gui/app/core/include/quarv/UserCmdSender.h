#pragma once

// My own data, friends and friend groups (see BaseCoreCmdSender.h): the IM
// family and the group requests of type 2. Friend requests and their
// answers are recorded in the add-friend history.

#include <QByteArray>
#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TUserCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  // The password is never logged.
  void Login(const QString& user, const QString& password, int onlineStatus, int ueType, bool anonymous);
  void ChangeMyStatus(int status, const QString& statusDesc);
  void ChangeMyBaseInfo(const QString& userXml);
  void ChangeCustomAvatar(const QByteArray& avatar, const QString& fileExt);
  void ChangeSystemAvatar(const QString& avatarName);
  void ChangeFriendMemoName(int64_t userId, const QString& newMemoName);
  void GetUserBaseInfo(int64_t userId);
  void SearchUsers(const QString& keyword, int fromIndex, int count);
  void CreatePhoneFriend(const QString& phoneFriendXml);
  void UpdatePhoneFriend(int64_t phoneFriendUserId, const QString& phoneFriendXml);
  void DeletePhoneFriend(int64_t phoneFriendUserId);
  void CreateValidateCode(const QString& phoneNumber);
  void RegisterPhoneUser(const QString& phoneNumber, int validateCode);
  // A difference document carrying only "authtype" or "sign" (an empty
  // signature too).
  void SetAuthType(int authType);
  void SetSign(const QString& sign);

  void CreateFriendGroup(const QString& name);
  void RenameFriendGroup(const QString& newName, int64_t groupId);
  void DeleteFriendGroup(int64_t groupId);
  void DeleteFriend(int64_t groupId, int64_t userId);
  // The reason travels with the invitation and is recorded as the apply reason.
  void AddFriend(const QString& remoteNickname, const QString& reason, const QString& commentName,
                 int64_t friendGroupId, int64_t userId);
  void AcceptFriendInvite(const QString& remoteNickname, int64_t friendGroupId, int64_t inviterUserId);
  // The reason is recorded as the refuse reason; the inviter's reason stays.
  void RefuseFriendInvite(const QString& remoteNickname, const QString& reason, int64_t inviterUserId);

 private:
  void SendAddFriendHistoryChanged(int64_t remoteUserId);
};

}  // namespace quarv
