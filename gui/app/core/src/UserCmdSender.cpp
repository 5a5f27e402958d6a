/*
 * Sends account, profile and friend commands to TImApi and TGroupApi, building XML where a call
 * needs it. Friend groups are handled as groups of type gtFriendGroup. Adding, accepting and
 * refusing a friend also write a history row when the user database is open; accepting and
 * refusing then announce the change through SendAddFriendHistoryChanged. The request itself goes
 * out first and does not depend on the database.
 */
#include "quarv/UserCmdSender.h"

#include "quarv/AddFriendHistoriesTable.h"
#include "quarv/CmdSenderContext.h"
#include "quarv/FadexGroup.h"
#include "quarv/FadexUser.h"
#include "quarv/GroupApi.h"
#include "quarv/ImApi.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UserDB.h"

namespace quarv {

namespace {

// Add states of the add-friend history.
constexpr int kAddApplied = 0;
// These values are saved in history rows, so renumbering them would change what existing rows
// mean.
constexpr int kAddAccepted = 1;
constexpr int kAddRefused = 2;

}  // namespace

void TUserCmdSender::Login(const QString& user, const QString& password, int onlineStatus, int ueType,
                           bool anonymous) {
  TImApi::ImLogin(user, password, onlineStatus, ueType, QString(), anonymous);
}
void TUserCmdSender::ChangeMyStatus(int status, const QString& statusDesc) {
  TImApi::ImChangeMyStatus(status, statusDesc);
}
void TUserCmdSender::ChangeMyBaseInfo(const QString& userXml) { TImApi::ImChangeMyBaseInfo(userXml); }
// The length goes along because image bytes may include zeros. The pointer belongs to avatar and
// is good only while that array lives unchanged.
void TUserCmdSender::ChangeCustomAvatar(const QByteArray& avatar, const QString& fileExt) {
  TImApi::ImChangeCustomAvatar(avatar.constData(), static_cast<int>(avatar.size()), fileExt);
}
void TUserCmdSender::ChangeSystemAvatar(const QString& avatarName) {
  TImApi::ImChangeSystemAvatar(avatarName);
}
void TUserCmdSender::ChangeFriendMemoName(int64_t userId, const QString& newMemoName) {
  TImApi::ImChangeFriendMemoName(userId, newMemoName);
}
void TUserCmdSender::GetUserBaseInfo(int64_t userId) { TImApi::ImGetUserBaseInfo(userId); }
void TUserCmdSender::SearchUsers(const QString& keyword, int fromIndex, int count) {
  TImApi::ImSearchUsers(keyword, fromIndex, count);
}
void TUserCmdSender::CreatePhoneFriend(const QString& phoneFriendXml) {
  TImApi::ImCreatePhoneFriend(phoneFriendXml);
}
void TUserCmdSender::UpdatePhoneFriend(int64_t phoneFriendUserId, const QString& phoneFriendXml) {
  TImApi::ImUpdatePhoneFriend(phoneFriendUserId, phoneFriendXml);
}
void TUserCmdSender::DeletePhoneFriend(int64_t phoneFriendUserId) {
  TImApi::ImDeletePhoneFriend(phoneFriendUserId);
}
void TUserCmdSender::CreateValidateCode(const QString& phoneNumber) {
  TImApi::ImCreateValidateCode(phoneNumber);
}
void TUserCmdSender::RegisterPhoneUser(const QString& phoneNumber, int validateCode) {
  TImApi::ImRegisterPhoneUser(phoneNumber, validateCode);
}

void TUserCmdSender::SetAuthType(int authType) {
  TFadexUser base;
  TFadexUser current;
  // The base is made to differ by one so that the difference always contains authtype: for
  // authType 2 the base holds 3 and the XML carries 2. With equal values the field would be left
  // out.
  base.authtype = authType + 1;
  current.authtype = authType;
  TImApi::ImChangeMyBaseInfo(current.SaveDiffToXmlText(&base, false));
}

void TUserCmdSender::SetSign(const QString& sign) {
  // A base that surely differs, so that an empty signature is written too.
  TFadexUser base;
  TFadexUser current;
  // For an empty sign the base is just the new GUID, so the two values still differ.
  base.sign = sign + TQuarvStrfn::NewGuidNoBraces();
  current.sign = sign;
  TImApi::ImChangeMyBaseInfo(current.SaveDiffToXmlText(&base, false));
}

void TUserCmdSender::CreateFriendGroup(const QString& name) {
  // An untouched base makes the difference come down to the name set below.
  const TFadexFriendGroup base;
  TFadexFriendGroup current;
  current.name = name;
  TGroupApi::GroupCreate(gtFriendGroup, current.SaveDiffToXmlText(&base, false), QString());
}

// Writes the whole group rather than a difference; the id goes both into the XML and as an
// argument of its own.
void TUserCmdSender::RenameFriendGroup(const QString& newName, int64_t groupId) {
  TFadexFriendGroup group;
  group.id = groupId;
  group.name = newName;
  TGroupApi::GroupModify(gtFriendGroup, groupId, group.SaveToXmlText(false));
}

void TUserCmdSender::DeleteFriendGroup(int64_t groupId) { TGroupApi::GroupDestroy(gtFriendGroup, groupId); }

void TUserCmdSender::DeleteFriend(int64_t groupId, int64_t userId) {
  TGroupApi::GroupKickUser(gtFriendGroup, groupId, userId);
}

// Invites one user through the group call, with both the group and the user wrapped in XML. No
// change message follows here, unlike accepting or refusing.
void TUserCmdSender::AddFriend(const QString& remoteNickname, const QString& reason,
                               const QString& commentName, int64_t friendGroupId, int64_t userId) {
  TFadexFriendGroup group;
  group.id = friendGroupId;
  TFadexSimpleUserList users;
  auto user = std::make_unique<TFadexSimpleUser>();
  user->id = userId;
  user->commentname = commentName;
  users.Add(std::move(user));
  TGroupApi::GroupInviteUsers(gtFriendGroup, group.SaveToXmlText(false), users.SaveToXmlText(false), reason);
  // Without an open database the invitation is still sent and only the history row is missing.
  if (TUserDB* db = App().MyUserDB()) {
    // The trailing ids are the invited user, this user and the remote user. Accepting and refusing
    // begin with this user and then name the inviter, as the invitation ran the other way.
    db->AddFriendHistoriesTable().Save(remoteNickname, true, App().GetServerTimeUtc(), true, kAddApplied,
                                       QString(), false, reason, userId, App().MyUserID(), userId);
  }
}

void TUserCmdSender::AcceptFriendInvite(const QString& remoteNickname, int64_t friendGroupId,
                                        int64_t inviterUserId) {
  TGroupApi::GroupAcceptInvite(gtFriendGroup, friendGroupId, inviterUserId);
  if (TUserDB* db = App().MyUserDB()) {
    db->AddFriendHistoriesTable().Save(remoteNickname, false, App().GetServerTimeUtc(), false, kAddAccepted,
                                       QString(), false, QString(), App().MyUserID(), inviterUserId,
                                       inviterUserId);
  }
  // Sent after the save, so a receiver that reads the history finds the new state; it goes out
  // even when no database was open.
  SendAddFriendHistoryChanged(inviterUserId);
}

void TUserCmdSender::RefuseFriendInvite(const QString& remoteNickname, const QString& reason,
                                        int64_t inviterUserId) {
  // Passes 0 where AcceptFriendInvite passes the chosen group, since a refusal picks none.
  TGroupApi::GroupRefuseInvite(gtFriendGroup, 0, inviterUserId, reason);
  if (TUserDB* db = App().MyUserDB()) {
    db->AddFriendHistoriesTable().Save(remoteNickname, false, App().GetServerTimeUtc(), false, kAddRefused,
                                       reason, true, QString(), App().MyUserID(), inviterUserId,
                                       inviterUserId);
  }
  SendAddFriendHistoryChanged(inviterUserId);
}

// Fills in just the remote user's id, so receivers must look up the new state themselves.
void TUserCmdSender::SendAddFriendHistoryChanged(int64_t remoteUserId) {
  TUIIMAddFriendHistoryStateChangedMsg msg;
  msg.RemoteUserID = remoteUserId;
  App().SendMsg(msg);
}

}  // namespace quarv
