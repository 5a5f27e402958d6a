/*
 * Asks for crowds to be made, changed, searched, joined and left, through a sender that adds no
 * state of its own. No method returns a value, so the call itself tells the caller nothing of the
 * outcome. Membership has two routes: a user applies and is accepted or refused, or a user is
 * invited and answers.
 */
#pragma once

// Crowd requests, gtCrowd (see BaseCoreCmdSender.h). Applications,
// invitations and their answers are recorded in the crowd join history.

#include <QList>
#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TCrowd;
class TUser;

class TCrowdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void CreateCrowd(const QString& name, int size, const QList<TUser*>& users, int authType);
  void DestroyCrowd(int64_t crowdId);
  void LeaveCrowd(int64_t crowdId);
  void ModifyCrowd(const TCrowd& crowd);
  void InviteUsers(const TCrowd& crowd, const QList<TUser*>& users);
  // Takes the users first and only the crowd's id, where InviteUsers takes the whole crowd first.
  void KickUsers(const QList<TUser*>& users, int64_t crowdId);
  void SearchCrowds(const QString& keyword, int fromIndex, int count);
  void ApplyJoin(const TCrowd& crowd, const QString& remoteNickname, const QString& reason);
  void AcceptApplyJoin(const TCrowd& crowd, const QString& remoteNickname, int64_t applicantUserId);
  void RefuseApplyJoin(const TCrowd& crowd, const QString& remoteNickname, const QString& reason,
                       int64_t applicantUserId);
  // Then asks for the crowd's base information.
  void AcceptInvite(const QString& crowdXml, int crowdAuthType, const QString& remoteNickname,
                    int64_t inviterUserId, int64_t crowdId);
  // The crowd arrives as XML text here, not as a TCrowd. The two closing ids share a type, so
  // swapping inviter and crowd still compiles.
  void RefuseInvite(const QString& crowdXml, int crowdAuthType, const QString& remoteNickname,
                    const QString& reason, int64_t inviterUserId, int64_t crowdId);
};

}  // namespace quarv
