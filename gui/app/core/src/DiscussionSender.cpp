/*
 * Sends discussion actions as TGroupApi requests tagged gtDiscussion, with the discussion and user
 * lists turned into XML first. It keeps no state and saves nothing locally.
 */
#include "quarv/DiscussionSender.h"

#include "SenderXml.h"
#include "quarv/Discussion.h"
#include "quarv/FadexGroup.h"
#include "quarv/GroupApi.h"
#include "quarv/User.h"

namespace quarv {

namespace {

QString DiscussionXml(const TDiscussion& discussion, bool declaration) {
  TFadexDiscussion payload;
  discussion.AssignToFadexDiscussion(payload);
  return payload.SaveToXmlText(declaration);
}

}  // namespace

void TDiscussionSender::CreateDiscussion(const QString& name, const QList<TUser*>& users) {
  // An untouched payload serves as the base, so the request carries what differs from a default
  // discussion, here the name.
  const TFadexDiscussion base;
  TFadexDiscussion current;
  current.name = name;
  TGroupApi::GroupCreate(gtDiscussion, current.SaveDiffToXmlText(&base, false), SimpleUsersXml(users));
}

void TDiscussionSender::InviteUsers(const TDiscussion& discussion, const QList<TUser*>& users) {
  // Invitations carry the XML declaration, while ModifyDiscussion leaves it out.
  TGroupApi::GroupInviteUsers(gtDiscussion, DiscussionXml(discussion, true), SimpleUsersXml(users),
                              QString());
}

void TDiscussionSender::ModifyDiscussion(const TDiscussion& discussion) {
  TGroupApi::GroupModify(gtDiscussion, discussion.GetDiscussionID(), DiscussionXml(discussion, false));
}

void TDiscussionSender::KickUsers(const QList<TUser*>& users, int64_t discussionId) {
  for (TUser* user : users) {
    // One request goes out per user; null entries are skipped, so an empty list sends nothing.
    if (user) TGroupApi::GroupKickUser(gtDiscussion, discussionId, user->GetUserID());
  }
}

void TDiscussionSender::LeaveDiscussion(int64_t discussionId) {
  TGroupApi::GroupLeave(gtDiscussion, discussionId);
}

}  // namespace quarv
