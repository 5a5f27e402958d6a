/*
 * Carries crowd invitations and applications between the user who acts and the user concerned. The
 * acting client gets the database's answer, updates itself and passes the record on: replies to
 * invitations through ForwardToUser, which the other client takes in OnGroupNotify, and
 * applications with their decisions through SendGroupEnvelope, which it takes in OnGroupSignal.
 * The answer handlers compare the acting user with this one, and when they differ they only report
 * the record.
 */
#include "CrowdGroupOper.h"

#include "GroupFile.h"
#include "GroupXml.h"
#include "ProtoUtil.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

CCrowdGroupOper::CCrowdGroupOper(CoreInterface* core) : CBaseGroupOper(core) {
  m_pGroupFile = std::make_unique<CCrowdFile>(core, this);
  // Comes last because ticks may arrive on pool 0 once registered; by now the file object exists
  // and virtual calls resolve to this class.
  RegisterHeartBeat();
}

CCrowdGroupOper::~CCrowdGroupOper() = default;

void CCrowdGroupOper::OnGroupNotify(const MGroupOperMessage& operation) {
  const MGroupManagerMessage& manager = operation.mgroupmanagermsg();
  switch (manager.egroupmanagertype()) {
    // Being named at a crowd's creation counts as an invitation too: the user still has to accept,
    // so no channel is opened here.
    case EGROUPMANAGERTYPE_CREATE:
      ReportInvitation(manager.mcreategroupmsg().mcrowdgroupmsg(), manager.mcreategroupmsg().nsrcuserid());
      break;
    case EGROUPMANAGERTYPE_INVITE:
      ReportInvitation(manager.minvitegroupmsg().mcrowdgroupmsg(), manager.minvitegroupmsg().nsrcuserid());
      break;
    case EGROUPMANAGERTYPE_ACCEPTINVITE:
      ReportInviteAccepted(operation, true);
      break;
    case EGROUPMANAGERTYPE_REFUSEINVITE:
      ReportInviteRefused(operation, true);
      break;
    default:
      break;
  }
}

void CCrowdGroupOper::OnGroupSignal(const MGroupOperMessage& operation) {
  const MGroupManagerMessage& manager = operation.mgroupmanagermsg();
  const std::int64_t me = GetUserID();
  switch (manager.egroupmanagertype()) {
    case EGROUPMANAGERTYPE_APPLY: {
      // Only the crowd's creator, when the record names one, learns of it.
      const MGroupBaseMessage& base = manager.mapplygroupmsg().mcrowdgroupmsg().mgroupbasemsg();
      // The has checks keep a record without a creator from being dropped: its unset id would read
      // as 0 and differ from that of a logged-in user.
      if (base.has_mcreateuserbasemsg() && base.mcreateuserbasemsg().has_nuserid() &&
          base.mcreateuserbasemsg().nuserid() != me)
        return;
      ReportApplication(operation);
      break;
    }
    case EGROUPMANAGERTYPE_ACCEPTAPPLY:
      // Only the applicant acts on a decision about its application.
      if (me == 0 || manager.macceptapplygroupmsg().mdstuserbasemsg().nuserid() != me) return;
      ReportApplyAccepted(operation, true);
      break;
    case EGROUPMANAGERTYPE_REFUSEAPPLY:
      if (me == 0 || manager.mrefuseapplygroupmsg().ndstuserid() != me) return;
      ReportApplyRefused(operation, true);
      break;
    default:
      break;
  }
}

// With me as 42, an application by 7 is only reported. One by 42 is my own: a failed result ends
// it before the crowd's auth type is looked at, so a failure is never shown as an acceptance.
void CCrowdGroupOper::OnApplyAnswer(const MDBMediaMessage& answer) {
  const MApplyGroupMessage& apply = answer.mgroupopermsg().mgroupmanagermsg().mapplygroupmsg();
  const std::int64_t groupId = apply.mcrowdgroupmsg().mgroupbasemsg().ngroupid();
  const std::int64_t me = GetUserID();
  if (apply.muserbasemsg().nuserid() != me) {
    ReportApplication(answer.mgroupopermsg());
    return;
  }
  if (!apply.bresult()) {
    ReportJoinFailure(groupId);
    return;
  }
  const std::string text = clanvo::CrowdXml(apply.mcrowdgroupmsg());
  switch (apply.mcrowdgroupmsg().eauthtype()) {
    // Nobody has to decide, so the applicant's client posts the acceptance itself. The crowd is
    // added before the member is announced, since adding it opens the channel.
    case EAUTHTYPE_NOAUTH: {
      ParamXml accepted;
      accepted.AddInt(GetGroupType()).AddString(text);
      PostParams(hubrix::msg::kOnGroupApplyAccepted, accepted.ToString());
      ReportGroupAdded(apply.mcrowdgroupmsg().mgroupbasemsg(), text);
      AnnounceMember(groupId, GetMyUserBase());
      break;
    }
    // Posts no event yet: the creator's decision comes back later through OnGroupSignal.
    case EAUTHTYPE_NEEDAUTH:
      SendGroupEnvelope(answer.mgroupopermsg(),
                        apply.mcrowdgroupmsg().mgroupbasemsg().mcreateuserbasemsg().nuserid());
      break;
    case EAUTHTYPE_REFUSE: {
      ParamXml refused;
      refused.AddInt(GetGroupType()).AddString(text).AddString("");
      PostParams(hubrix::msg::kOnGroupApplyRefused, refused.ToString());
      break;
    }
    default:
      break;
  }
}

// In a reply nsrcuserid is the invited user and ndstuserid the one to be told. With me as 42, an
// acceptance from 42 to 7 joins the crowd here and is forwarded to 7, while one from 7 to 42 is
// only reported.
void CCrowdGroupOper::OnInviteReplyAnswer(const MDBMediaMessage& answer) {
  const MGroupOperMessage& operation = answer.mgroupopermsg();
  const MGroupManagerMessage& manager = operation.mgroupmanagermsg();
  const std::int64_t me = GetUserID();
  if (manager.egroupmanagertype() == EGROUPMANAGERTYPE_ACCEPTINVITE) {
    const MAcceptInviteGroupMessage& accept = manager.macceptinvitegroupmsg();
    if (accept.nsrcuserid() != me) {
      ReportInviteAccepted(operation, false);
      return;
    }
    const std::int64_t groupId = accept.mcrowdgroupmsg().mgroupbasemsg().ngroupid();
    if (!accept.bresult()) {
      ReportJoinFailure(groupId);
      return;
    }
    ReportGroupAdded(accept.mcrowdgroupmsg().mgroupbasemsg(), clanvo::CrowdXml(accept.mcrowdgroupmsg()));
    AnnounceMember(groupId, GetMyUserBase());
    // The full answer is sent, not the operation alone, because the receiving client parses a
    // database record out of the peer message.
    ForwardToUser(palvo::proto::SerializePartial(answer), accept.ndstuserid());
    return;
  }
  const MRefuseInviteGroupMessage& refuse = manager.mrefuseinvitegroupmsg();
  if (refuse.nsrcuserid() != me) {
    ReportInviteRefused(operation, false);
    return;
  }
  if (refuse.bresult()) ForwardToUser(palvo::proto::SerializePartial(answer), refuse.ndstuserid());
}

void CCrowdGroupOper::OnApplyReplyAnswer(const MDBMediaMessage& answer) {
  const MGroupOperMessage& operation = answer.mgroupopermsg();
  const MGroupManagerMessage& manager = operation.mgroupmanagermsg();
  const std::int64_t me = GetUserID();
  if (manager.egroupmanagertype() == EGROUPMANAGERTYPE_ACCEPTAPPLY) {
    const MAcceptApplyGroupMessage& accept = manager.macceptapplygroupmsg();
    if (accept.msrcuserbasemsg().nuserid() != me) {
      ReportApplyAccepted(operation, false);
      return;
    }
    // The member announced is the applicant, not this user, who decided. That is why an acceptance
    // carries a full user record where a refusal needs only an id.
    AnnounceMember(accept.mcrowdgroupmsg().mgroupbasemsg().ngroupid(), accept.mdstuserbasemsg());
    SendGroupEnvelope(operation, accept.mdstuserbasemsg().nuserid());
    return;
  }
  const MRefuseApplyGroupMessage& refuse = manager.mrefuseapplygroupmsg();
  if (refuse.msrcuserbasemsg().nuserid() != me) {
    ReportApplyRefused(operation, false);
    return;
  }
  SendGroupEnvelope(operation, refuse.ndstuserid());
}

void CCrowdGroupOper::OnFileNotice(const MGroupTransMessage& record) {
  if (m_pGroupFile) m_pGroupFile->OnFileNotice(record);
}
