#pragma once

// The binding of the facade's group family (the frame is described in
// ImApi.h): public groups, friend groups, crowds, conferences and
// discussions as groups of a type, their members, invitations and
// applications, group search and the other servers' organisations. The four
// list reports carry their XML as the message's payload.

#include <QString>
#include <cstdint>

#include "quarv/UIType.h"

namespace quarv {

class TGroupApi {
 public:
  TGroupApi() = delete;

  static bool RegisterCallbacks();

  static void GroupCreate(TGroupType groupType, const QString& groupXml, const QString& usersXml);
  static void GroupModify(TGroupType groupType, int64_t groupId, const QString& groupXml);
  static void GroupDestroy(TGroupType groupType, int64_t groupId);
  static void GroupGetBaseInfo(TGroupType groupType, int64_t groupId);
  static void GroupLeave(TGroupType groupType, int64_t groupId);
  static void GroupInviteUsers(TGroupType groupType, const QString& groupXml, const QString& usersXml,
                               const QString& reason);
  static void GroupKickUser(TGroupType groupType, int64_t groupId, int64_t userId);
  static void GroupApplyJoin(TGroupType groupType, int64_t groupId, const QString& reason);
  static void GroupAcceptApplyJoin(TGroupType groupType, int64_t groupId, int64_t userId);
  static void GroupRefuseApplyJoin(TGroupType groupType, int64_t groupId, int64_t userId,
                                   const QString& reason);
  static void GroupAcceptInvite(TGroupType groupType, int64_t groupId, int64_t dstUserId);
  static void GroupRefuseInvite(TGroupType groupType, int64_t groupId, int64_t dstUserId,
                                const QString& reason);
  static void GroupMoveUserTo(TGroupType groupType, int64_t fromGroupId, int64_t toGroupId, int64_t userId);
  static void GroupSearch(TGroupType groupType, const QString& keyword, int fromIndex, int count);
};

}  // namespace quarv
