/*
 * Turns conference actions into calls on the static API classes. Most methods hand their arguments
 * straight to TConfApi; creating, destroying, leaving, inviting and modifying go through TGroupApi
 * with the type gtConf, and listing vods goes through TRecordApi. The methods return nothing, so a
 * caller learns no outcome from them. The property setters all meet in ModifyProperty, which sends
 * an XML difference rather than a whole conference.
 */
#include "quarv/ConfCmdSender.h"

#include "SenderXml.h"
#include "quarv/CmdSenderContext.h"
#include "quarv/Conf.h"
#include "quarv/ConfApi.h"
#include "quarv/ConfObject.h"
#include "quarv/FadexGroup.h"
#include "quarv/FadexMisc.h"
#include "quarv/FadexUser.h"
#include "quarv/GroupApi.h"
#include "quarv/RecordApi.h"
#include "quarv/User.h"
#include "quarv/UserList.h"

namespace quarv {

void TConfCmdSender::CreateConf(const QString& confXml, const QString& usersXml) {
  TGroupApi::GroupCreate(gtConf, confXml, usersXml);
}

void TConfCmdSender::DestroyConf(int64_t confId) { TGroupApi::GroupDestroy(gtConf, confId); }

void TConfCmdSender::LeaveConf(int64_t confId) { TGroupApi::GroupLeave(gtConf, confId); }

// Invites into the current conference and does nothing when there is none. The conference is
// copied into a TFadexConf first, because that is the type that can write itself as XML.
void TConfCmdSender::InviteUsers(const QList<TUser*>& users) {
  const TConf* conf = App().Conf().CurrentConf();
  if (!conf) return;
  TFadexConf payload;
  conf->AssignToFadexConf(payload);
  TGroupApi::GroupInviteUsers(gtConf, payload.SaveToXmlText(false), SimpleUsersXml(users), QString());
}

// The member pointer lets one method serve every property setter below. Both objects start out
// default-constructed, so their other fields are equal and stay out of the difference.
// SetCanInvite(true) compares 2 in base with 1 in current and writes 1; SetCanInvite(false)
// compares 1 with 0, so a zero is written too.
void TConfCmdSender::ModifyProperty(int TFadexConf::*property, int value, int64_t confId) {
  // The base differs in every field that must be written: the id (-1) and
  // the property (value + 1).
  TFadexConf base;
  TFadexConf current;
  base.id = -1;
  const TConf* conf = App().Conf().CurrentConf();
  // The id inside the XML comes from the current conference, while confId is passed to the API
  // separately. Without a current conference the id is 0, which still differs from -1 and is
  // therefore written.
  current.id = conf ? conf->ConfID : 0;
  base.*property = value + 1;
  current.*property = value;
  TGroupApi::GroupModify(gtConf, confId, current.SaveDiffToXmlText(&base, false));
}

// The switches are int fields in TFadexConf, so a bool is turned into 1 or 0 before it can go
// through the member pointer.
void TConfCmdSender::SetCanInvite(bool value, int64_t confId) {
  ModifyProperty(&TFadexConf::inviteuser, value ? 1 : 0, confId);
}
void TConfCmdSender::SetCanOperate(bool value, int64_t confId) {
  ModifyProperty(&TFadexConf::canoper, value ? 1 : 0, confId);
}
void TConfCmdSender::SetVoiceActivation(bool value, int64_t confId) {
  ModifyProperty(&TFadexConf::voiceactivation, value ? 1 : 0, confId);
}
void TConfCmdSender::SetSyncDesktop(bool value, int64_t confId) {
  ModifyProperty(&TFadexConf::syncdesktop, value ? 1 : 0, confId);
}
// The layout value is passed on unchanged. TConfObject::LayoutChanged calls this to publish the
// local layout.
void TConfCmdSender::SetLayout(int layout, int64_t confId) {
  ModifyProperty(&TFadexConf::layout, layout, confId);
}

void TConfCmdSender::ChangeSyncVideoPosition(const QString& deviceId, const TFadexVideoPosition& position,
                                             int64_t userId) {
  // The API takes the user id first, whereas this method takes it last; keep that in mind when
  // changing either call.
  TConfApi::ConfChangeSyncVideoPosition(userId, deviceId, position.SaveToXmlText(true));
}

void TConfCmdSender::EnumVods(int64_t confId) { TRecordApi::RecordEnumVods(confId); }

void TConfCmdSender::Enter(int64_t confId) { TConfApi::ConfEnter(confId); }
void TConfCmdSender::QuickEnter(int ueType, const QString& user, int64_t userId, int64_t groupId,
                                int userRole) {
  TConfApi::ConfQuickEnter(ueType, user, userId, groupId, userRole);
}
void TConfCmdSender::Resume(const QString& confXml, const QString& usersXml) {
  TConfApi::ConfResume(confXml, usersXml);
}
void TConfCmdSender::Exit(int64_t confId) { TConfApi::ConfExit(confId); }
void TConfCmdSender::EnumMembers(int64_t groupId) { TConfApi::ConfEnumMembers(groupId); }
void TConfCmdSender::KickUser(int64_t userId) { TConfApi::ConfKickUser(userId); }
void TConfCmdSender::ChangeChair(int64_t groupId, int64_t newChairUserId) {
  TConfApi::ConfChangeChair(groupId, newChairUserId);
}
void TConfCmdSender::ApplyPermission(int type) { TConfApi::ConfApplyPermission(type); }
void TConfCmdSender::ReleasePermission(int type) { TConfApi::ConfReleasePermission(type); }
void TConfCmdSender::GrantPermission(int64_t userId, int type, int status) {
  TConfApi::ConfGrantPermission(userId, type, status);
}
void TConfCmdSender::Mute() { TConfApi::ConfMute(); }
void TConfCmdSender::OpenSyncVideo(int64_t groupId, const QString& videosXml) {
  TConfApi::ConfOpenSyncVideo(groupId, videosXml);
}
void TConfCmdSender::CancelSyncVideo(int64_t groupId, int64_t userId, const QString& deviceId) {
  TConfApi::ConfCancelSyncVideo(groupId, userId, deviceId);
}
void TConfCmdSender::OpenSyncVideoToMobile(int64_t groupId, const QString& videosXml) {
  TConfApi::ConfOpenSyncVideoToMobile(groupId, videosXml);
}
void TConfCmdSender::CancelSyncVideoToMobile(int64_t groupId, int64_t userId, const QString& deviceId) {
  TConfApi::ConfCancelSyncVideoToMobile(groupId, userId, deviceId);
}

}  // namespace quarv
