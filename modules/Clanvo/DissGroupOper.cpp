/*
 * Handles discussions, which have no invitation to accept: a peer's record of a creation or an
 * invitation leads straight to JoinDiscussion. The inviting side learns of its success from the
 * database's answer and then announces the new members.
 */
#include "DissGroupOper.h"

#include "GroupRecords.h"
#include "ProtoUtil.h"

CDissGroupOper::CDissGroupOper(CoreInterface* core) : CBaseGroupOper(core) { RegisterHeartBeat(); }

CDissGroupOper::~CDissGroupOper() = default;

void CDissGroupOper::OnGroupNotify(const MGroupOperMessage& operation) {
  const MGroupManagerMessage& manager = operation.mgroupmanagermsg();
  if (manager.egroupmanagertype() == EGROUPMANAGERTYPE_CREATE)
    JoinDiscussion(manager.mcreategroupmsg().mdiscussiongroupmsg().mgroupbasemsg());
  else if (manager.egroupmanagertype() == EGROUPMANAGERTYPE_INVITE)
    JoinDiscussion(manager.minvitegroupmsg().mdiscussiongroupmsg().mgroupbasemsg());
}

void CDissGroupOper::OnInviteAnswer(const MDBMediaMessage& answer) {
  const MInviteGroupMessage& invite = answer.mgroupopermsg().mgroupmanagermsg().minvitegroupmsg();
  const std::int64_t groupId = invite.mdiscussiongroupmsg().mgroupbasemsg().ngroupid();
  MGroupTransMessage record = clanvo::MemberRecord(GetGroupType(), groupId, EMEMBEROPERTYPE_ENTER);
  *record.mutable_mmembermsg()->mutable_mmemberentermsg()->mutable_muserbasemsglist() =
      invite.mdstuserbasemsglist();
  SendGroupMediaData(groupId, palvo::proto::SerializePartial(record));
  // Runs even when the group has no channel and the send above returned 0, so this client handles
  // the entry in the same way as those that receive the record.
  HandleMemberEnter(GetGroupType(), groupId, invite.mdstuserbasemsglist());
}
