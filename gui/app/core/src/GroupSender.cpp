/*
 * Forwards two group requests with their arguments unchanged to the static calls of TGroupApi;
 * neither hands back a result.
 */
#include "quarv/GroupSender.h"

#include "quarv/GroupApi.h"

namespace quarv {

void TGroupSender::GetBaseInfo(TGroupType groupType, int64_t groupId) {
  TGroupApi::GroupGetBaseInfo(groupType, groupId);
}
void TGroupSender::MoveUserTo(TGroupType groupType, int64_t fromGroupId, int64_t toGroupId, int64_t userId) {
  TGroupApi::GroupMoveUserTo(groupType, fromGroupId, toGroupId, userId);
}

}  // namespace quarv
