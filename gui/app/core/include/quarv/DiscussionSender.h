/*
 * Asks for discussions to be created, changed, joined by others and left, with no value returned
 * from any call.
 */
#pragma once

// Discussion requests, gtDiscussion (see BaseCoreCmdSender.h).

#include <QList>
#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TDiscussion;
class TUser;

class TDiscussionSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void CreateDiscussion(const QString& name, const QList<TUser*>& users);
  void InviteUsers(const TDiscussion& discussion, const QList<TUser*>& users);
  void ModifyDiscussion(const TDiscussion& discussion);
  // Needs only the discussion's id, after the users; InviteUsers takes the discussion object,
  // before them.
  void KickUsers(const QList<TUser*>& users, int64_t discussionId);
  void LeaveDiscussion(int64_t discussionId);
};

}  // namespace quarv
