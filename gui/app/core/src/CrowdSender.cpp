/*
 * Turns crowd actions into TGroupApi requests tagged gtCrowd, passing crowds and user lists as
 * XML. The calls that apply for, accept or refuse membership also save a row in the local join
 * history. They send the request first and save second, so a missing user database costs the
 * history row but not the request. The history row is written without looking at any result of the
 * request.
 */
#include "quarv/CrowdSender.h"

#include "SenderXml.h"
#include "quarv/CmdSenderContext.h"
#include "quarv/CmdSenders.h"
#include "quarv/Crowd.h"
#include "quarv/FadexGroup.h"
#include "quarv/FadexUser.h"
#include "quarv/GroupApi.h"
#include "quarv/GroupSender.h"
#include "quarv/JoinCrowdHisitoriesTable.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/UserList.h"

namespace quarv {

namespace {

// Goes through a TFadexCrowd, since that payload type does the XML writing. Invitations pass true
// for the declaration, while modify requests and history rows pass false.
QString CrowdXml(const TCrowd& crowd, bool declaration) {
  TFadexCrowd payload;
  crowd.AssignToFadexCrowd(payload);
  return payload.SaveToXmlText(declaration);
}

// Join states of the crowd join history.
constexpr int kJoinApplied = 0;
// These values are handed to the join history table, so renumbering them would change the meaning
// of rows saved earlier.
constexpr int kJoinAccepted = 1;
constexpr int kJoinRefused = 2;

}  // namespace

void TCrowdSender::CreateCrowd(const QString& name, int size, const QList<TUser*>& users, int authType) {
  TFadexCrowd base;
  // The crowd is sent as a difference from this base. With -1 here, a chosen authType such as 0
  // counts as changed even if it equals the field's default.
  base.authtype = -1;
  TFadexCrowd current;
  current.name = name;
  current.size = size;
  current.authtype = authType;
  TGroupApi::GroupCreate(gtCrowd, current.SaveDiffToXmlText(&base, false), SimpleUsersXml(users));
}

void TCrowdSender::DestroyCrowd(int64_t crowdId) { TGroupApi::GroupDestroy(gtCrowd, crowdId); }
void TCrowdSender::LeaveCrowd(int64_t crowdId) { TGroupApi::GroupLeave(gtCrowd, crowdId); }

void TCrowdSender::ModifyCrowd(const TCrowd& crowd) {
  TGroupApi::GroupModify(gtCrowd, crowd.GetCrowdID(), CrowdXml(crowd, false));
}

void TCrowdSender::InviteUsers(const TCrowd& crowd, const QList<TUser*>& users) {
  TGroupApi::GroupInviteUsers(gtCrowd, CrowdXml(crowd, true), SimpleUsersXml(users), QString());
}

void TCrowdSender::KickUsers(const QList<TUser*>& users, int64_t crowdId) {
  for (TUser* user : users) {
    // Each user gets a separate request; null entries are skipped and an empty list sends nothing.
    if (user) TGroupApi::GroupKickUser(gtCrowd, crowdId, user->GetUserID());
  }
}

void TCrowdSender::SearchCrowds(const QString& keyword, int fromIndex, int count) {
  TGroupApi::GroupSearch(gtCrowd, keyword, fromIndex, count);
}

void TCrowdSender::ApplyJoin(const TCrowd& crowd, const QString& remoteNickname, const QString& reason) {
  TGroupApi::GroupApplyJoin(gtCrowd, crowd.GetCrowdID(), reason);
  TUserDB* db = App().MyUserDB();
  if (!db) return;
  // The creator stands for the other side here, because the creator is recorded as the one who
  // answers the application.
  const int64_t creator = crowd.CreateUserID;
  // The three user ids are the one who answers, the one who asked, and the remote party. If user 7
  // applies to a crowd created by user 3, this saves 3, 7, 3. Each reason text is followed by a
  // flag that is true only where a reason is passed.
  db->JoinCrowdHistoriesTable().Save(
      CrowdXml(crowd, false), static_cast<int>(crowd.AuthType), App().GetServerTimeUtc(), false, kJoinApplied,
      QString(), false, reason, true, creator, App().MyUserID(), remoteNickname, creator, crowd.GetCrowdID());
}

void TCrowdSender::AcceptApplyJoin(const TCrowd& crowd, const QString& remoteNickname,
                                   int64_t applicantUserId) {
  TGroupApi::GroupAcceptApplyJoin(gtCrowd, crowd.GetCrowdID(), applicantUserId);
  TUserDB* db = App().MyUserDB();
  if (!db) return;
  // Seen from the answering side, the local user comes first and the applicant fills both other
  // ids: user 3 accepting user 7 saves 3, 7, 7.
  db->JoinCrowdHistoriesTable().Save(CrowdXml(crowd, false), static_cast<int>(crowd.AuthType),
                                     App().GetServerTimeUtc(), false, kJoinAccepted, QString(), false,
                                     QString(), false, App().MyUserID(), applicantUserId, remoteNickname,
                                     applicantUserId, crowd.GetCrowdID());
}

void TCrowdSender::RefuseApplyJoin(const TCrowd& crowd, const QString& remoteNickname, const QString& reason,
                                   int64_t applicantUserId) {
  TGroupApi::GroupRefuseApplyJoin(gtCrowd, crowd.GetCrowdID(), applicantUserId, reason);
  TUserDB* db = App().MyUserDB();
  if (!db) return;
  // The refusal reason goes in the first text slot with its flag set; the second slot, which
  // ApplyJoin uses for the applicant's reason, stays empty.
  db->JoinCrowdHistoriesTable().Save(CrowdXml(crowd, false), static_cast<int>(crowd.AuthType),
                                     App().GetServerTimeUtc(), false, kJoinRefused, reason, true, QString(),
                                     false, App().MyUserID(), applicantUserId, remoteNickname,
                                     applicantUserId, crowd.GetCrowdID());
}

// Takes the crowd as ready XML and an auth type instead of a TCrowd, and stores both in the
// history unchanged.
void TCrowdSender::AcceptInvite(const QString& crowdXml, int crowdAuthType, const QString& remoteNickname,
                                int64_t inviterUserId, int64_t crowdId) {
  TGroupApi::GroupAcceptInvite(gtCrowd, crowdId, inviterUserId);
  // No early return here, unlike the sibling methods: the base info request below must go out even
  // without a database.
  if (TUserDB* db = App().MyUserDB()) {
    db->JoinCrowdHistoriesTable().Save(crowdXml, crowdAuthType, App().GetServerTimeUtc(), true, kJoinAccepted,
                                       QString(), false, QString(), false, App().MyUserID(), inviterUserId,
                                       remoteNickname, inviterUserId, crowdId);
  }
  App().CmdSenders().Group().GetBaseInfo(gtCrowd, crowdId);
}

void TCrowdSender::RefuseInvite(const QString& crowdXml, int crowdAuthType, const QString& remoteNickname,
                                const QString& reason, int64_t inviterUserId, int64_t crowdId) {
  TGroupApi::GroupRefuseInvite(gtCrowd, crowdId, inviterUserId, reason);
  TUserDB* db = App().MyUserDB();
  if (!db) return;
  // The inviter is the one who asked, so that id fills both the second and the remote slot, while
  // the local user answers.
  db->JoinCrowdHistoriesTable().Save(crowdXml, crowdAuthType, App().GetServerTimeUtc(), false, kJoinRefused,
                                     reason, true, QString(), false, App().MyUserID(), inviterUserId,
                                     remoteNickname, inviterUserId, crowdId);
}

}  // namespace quarv
