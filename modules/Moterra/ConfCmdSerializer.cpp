// The signalling envelopes, the invitation notice and the XML writers.
#include "ConfCmdSerializer.h"

#include "ConfSerializeDetail.h"
#include "GlobalController.h"
#include "util/Utility.h"

using namespace moterra::serialize;

namespace {

// A conference envelope holding a member operation; its member message.
MConfMemberMessage* MemberOperation(QuarvMessage& envelope, ECONFOPERTYPE operation) {
  // The mutable_ accessors create a submessage on first use and return the same one afterwards.
  // The returned pointer belongs to envelope, so it must not be used once the envelope is gone or
  // overwritten.
  MConferenceMessage* conference = envelope.mutable_mconferencemsg();
  conference->set_econftype(CONFMSGTYPE_MEMBER);
  MConfMemberMessage* member = conference->mutable_mconfmembermsg();
  member->set_econfopertype(operation);
  return member;
}

// A SIP/H.323 call operation in envelope; its call message.
MCallMessage* SipCall(QuarvMessage& envelope, std::int32_t callType, std::int64_t groupId,
                      EMEDIAOPERTYPE operation, const MUserBaseMessage& user) {
  // Replaces whatever type the envelope came with, so callers can start from ConfEnvelope like the
  // conference messages do.
  envelope.set_etype(EMESSAGETYPE_SIPH323);
  MSipH323Message* sip = envelope.mutable_msiph323msg();
  // The cast checks nothing; both callers test the value with ESIPH323CALLTYPE_IsValid first.
  sip->set_esiph323calltype(static_cast<ESIPH323CALLTYPE>(callType));
  sip->set_esiph323opertype(ESIPH323OPERTYPE_CALL);
  sip->set_ngroupid(groupId);
  MCallMessage* call = sip->mutable_mcallmsg();
  // The user is then copied whole, so every field the caller has set travels along, not just the
  // id.
  call->set_emediaopertype(operation);
  *call->mutable_muserbasemsg() = user;
  return call;
}

}  // namespace

const char* ConfBuildStatusText(ConfBuildStatus status) {
  // There is no default case, so a compiler can warn when a new status is not handled. The final
  // return catches a value outside the enum. The texts are literals and need no freeing.
  switch (status) {
    case ConfBuildStatus::kOk:
      return "ok";
    case ConfBuildStatus::kMalformedXml:
      return "the XML text is not one whole document";
    case ConfBuildStatus::kUnknownValue:
      return "a value names nothing of its enum";
    case ConfBuildStatus::kIncomplete:
      return "a copied message lacks a required field";
  }
  return "?";
}

// Takes the conference's settings from one XML text and the invited users from another. Everything
// that can be refused up front is checked before the envelope is built, so a bad input never
// leaves a half-filled message behind.
ConfBuildStatus ConfCmdSerializer::BuildCreateConfMessage(const std::string& szUsersXml, CoreInterface* bus,
                                                          std::int64_t nUserID, std::int32_t nServerID,
                                                          std::int32_t eUEType, const std::string& szConfXml,
                                                          std::string& out) {
  // Tested before the cast further down, which would accept any number.
  if (!EUETYPE_IsValid(eUEType)) return Refuse(ConfBuildStatus::kUnknownValue, out);
  const std::unique_ptr<judo::Element> conf = ParseRoot(szConfXml);
  std::unique_ptr<judo::Element> users;
  // Empty text means that nobody is invited and is no error; text that is present but does not
  // parse is refused below, so a damaged list is not mistaken for an empty one.
  if (!szUsersXml.empty()) users = ParseRoot(szUsersXml);
  if (!conf || (!szUsersXml.empty() && !users)) return Refuse(ConfBuildStatus::kMalformedXml, out);

  QuarvMessage envelope = ConfEnvelope();
  MConfMemberMessage* member = MemberOperation(envelope, ECONFOPERTYPE_CREATE);

  MConfUserMessage* source = member->mutable_msrcmeetusermsg();
  // The creator enters as chairman, matching the chair user written into the description below.
  source->set_euserrole(UR_CHAIRMAN);
  MUserBaseMessage* own = source->mutable_muserbasemsg();
  own->set_nuserid(nUserID);
  own->set_nserverid(nServerID);
  own->set_euetype(static_cast<EUETYPE>(eUEType));

  MConfDescMessage* desc = member->mutable_mconfdescmsg();
  // The attribute is a number in text form and any positive one switches it on: "1" gives true,
  // "0" gives false.
  desc->set_bsyncdesktop(StringToInt(conf->GetAttrib("syncdesktop")) > 0);
  desc->set_nstarttime(StringToInt64(conf->GetAttrib("starttime")));
  desc->set_nendtime(0);
  desc->mutable_ncreateuserbasemsg()->set_nuserid(nUserID);
  desc->set_nlayout(StringToInt(conf->GetAttrib("layout")));
  desc->set_ssubject(conf->GetAttrib("subject"));
  desc->set_ngroupid(StringToInt64(conf->GetAttrib("id")));
  desc->set_nserverid(nServerID);
  // Copied from own, so the source user and the chairman cannot disagree on user or server.
  desc->mutable_mchairuserbasemsg()->set_nuserid(own->nuserid());
  desc->mutable_mchairuserbasemsg()->set_nserverid(own->nserverid());

  if (users) {
    for (const judo::Node* node : *users) {
      // Iterating an XML element also yields its text nodes, such as line breaks between the
      // users. Skipping them is what makes the static_cast below valid.
      if (node->GetKind() != judo::Node::KindElement) continue;
      const auto& invited = static_cast<const judo::Element&>(*node);
      const std::int64_t userId = StringToInt64(invited.GetAttrib("id"));
      std::string serverId;
      // Stays false unless the lookup finds the contact.
      bool known = false;
      GetContacterStatus(bus, userId, serverId, known);
      // Each element adds one entry; a user listed twice is added twice.
      MUserBaseMessage* user = member->add_mdstmeetusermsglist()->mutable_muserbasemsg();
      user->set_nuserid(userId);
      user->set_snickname(invited.GetAttrib("nickname"));
      // For an unknown contact the server id is left unset, which a receiver can tell apart from a
      // server id of 0.
      if (known) user->set_nserverid(StringToInt(serverId));
    }
  }
  // The status of the final step is the result, so even a call that passed the checks above can
  // still report a failure.
  return Finish(envelope, out);
}

// Builds in the caller's envelope instead of a local one, so the caller keeps the message besides
// the bytes in out. Anything the envelope held before is lost.
void ConfCmdSerializer::BuildDelConfMessage(QuarvMessage& envelope, std::int64_t nGroupID,
                                            const std::string& sConfServerID, std::int64_t nCreateUserID,
                                            std::int64_t nUserID, std::string& out) {
  envelope = ConfEnvelope();
  MConfMemberMessage* member = MemberOperation(envelope, ECONFOPERTYPE_DEL);
  // The source is the user who deletes the conference; the creator goes separately into the
  // description, and the two ids may differ.
  member->mutable_msrcmeetusermsg()->mutable_muserbasemsg()->set_nuserid(nUserID);
  MConfDescMessage* desc = member->mutable_mconfdescmsg();
  desc->set_ngroupid(nGroupID);
  // The server id comes as text here, unlike in the enter, exit and kick messages, and is
  // converted.
  desc->set_nserverid(StringToInt(sConfServerID));
  desc->mutable_ncreateuserbasemsg()->set_nuserid(nCreateUserID);
  FinishWhole(envelope, out);
}

// The plain way in: neither a user role nor the verify flag is set, which is where it differs from
// the quick variant.
ConfBuildStatus ConfCmdSerializer::BuildEnterConfMessage(std::int64_t nGroupID, std::int32_t nConfServerID,
                                                         std::int64_t nUserID, std::int32_t nServerID,
                                                         std::int32_t eUEType, std::string& out) {
  if (!EUETYPE_IsValid(eUEType)) return Refuse(ConfBuildStatus::kUnknownValue, out);
  QuarvMessage envelope = ConfEnvelope();
  MConfMemberMessage* member = MemberOperation(envelope, ECONFOPERTYPE_ENTER);
  member->mutable_mconfdescmsg()->set_ngroupid(nGroupID);
  member->mutable_mconfdescmsg()->set_nserverid(nConfServerID);
  // The pointer saves repeating the accessor chain; it points into envelope and stays valid until
  // the function ends.
  MUserBaseMessage* own = member->mutable_msrcmeetusermsg()->mutable_muserbasemsg();
  own->set_euetype(static_cast<EUETYPE>(eUEType));
  own->set_nuserid(nUserID);
  own->set_nserverid(nServerID);
  return Finish(envelope, out);
}

ConfBuildStatus ConfCmdSerializer::BuildQuickEnterConfMessage(std::int64_t nGroupID,
                                                              std::int32_t nConfServerID,
                                                              std::int64_t nUserID, std::int32_t nServerID,
                                                              std::int32_t eUEType, std::int32_t eUserRole,
                                                              std::string& out) {
  // Both numbers are cast to enums below, so one unknown value is enough to refuse the whole
  // message.
  if (!EUETYPE_IsValid(eUEType) || !EUSERROLE_IsValid(eUserRole))
    return Refuse(ConfBuildStatus::kUnknownValue, out);
  QuarvMessage envelope = ConfEnvelope();
  MConfMemberMessage* member = MemberOperation(envelope, ECONFOPERTYPE_ENTER);
  // Written out explicitly, so the receiver sees the field as present and false, not as missing.
  member->set_bverify(false);
  MConfDescMessage* desc = member->mutable_mconfdescmsg();
  desc->set_ngroupid(nGroupID);
  desc->set_nserverid(nConfServerID);
  // The description names a chairman only if the entering user is one; for any other role the
  // field stays absent, so the message makes no claim about who chairs.
  if (eUserRole == UR_CHAIRMAN) desc->mutable_mchairuserbasemsg()->set_nuserid(nUserID);
  MConfUserMessage* source = member->mutable_msrcmeetusermsg();
  source->set_euserrole(static_cast<EUSERROLE>(eUserRole));
  source->mutable_muserbasemsg()->set_nuserid(nUserID);
  source->mutable_muserbasemsg()->set_nserverid(nServerID);
  source->mutable_muserbasemsg()->set_euetype(static_cast<EUETYPE>(eUEType));
  return Finish(envelope, out);
}

// The leaving user goes into the source. Nothing needs checking because no enum number comes from
// the caller, hence no status is returned.
void ConfCmdSerializer::BuildExitConfMessage(std::int64_t nGroupID, std::int32_t nConfServerID,
                                             std::int64_t nUserID, std::int32_t nServerID, std::string& out) {
  QuarvMessage envelope = ConfEnvelope();
  MConfMemberMessage* member = MemberOperation(envelope, ECONFOPERTYPE_EXIT);
  member->mutable_mconfdescmsg()->set_ngroupid(nGroupID);
  member->mutable_mconfdescmsg()->set_nserverid(nConfServerID);
  member->mutable_msrcmeetusermsg()->mutable_muserbasemsg()->set_nuserid(nUserID);
  member->mutable_msrcmeetusermsg()->mutable_muserbasemsg()->set_nserverid(nServerID);
  FinishWhole(envelope, out);
}

// The source is the user who kicks, and the one removed goes into the destination list, which
// holds a single entry here.
void ConfCmdSerializer::BuildKickConfMessage(std::int64_t nGroupID, std::int32_t nConfServerID,
                                             std::int64_t nUserID, const MUserBaseMessage& kicked,
                                             std::string& out) {
  QuarvMessage envelope = ConfEnvelope();
  MConfMemberMessage* member = MemberOperation(envelope, ECONFOPERTYPE_KICK);
  member->set_ekickconfcode(EKICKCONFCODE_KICK);
  member->mutable_mconfdescmsg()->set_ngroupid(nGroupID);
  member->mutable_mconfdescmsg()->set_nserverid(nConfServerID);
  // Only the id of the kicking user is sent, while the kicked user is copied whole on the next
  // line, with whatever fields the caller filled in.
  member->mutable_msrcmeetusermsg()->mutable_muserbasemsg()->set_nuserid(nUserID);
  *member->add_mdstmeetusermsglist()->mutable_muserbasemsg() = kicked;
  FinishWhole(envelope, out);
}

// A change to the description, not a member operation, so it bypasses MemberOperation and puts the
// description directly into the conference message.
void ConfCmdSerializer::BuildChangeChairMessage(std::int64_t nGroupID, std::int32_t nConfServerID,
                                                const MUserBaseMessage& chair, std::string& out) {
  QuarvMessage envelope = ConfEnvelope(false);
  MConferenceMessage* conference = envelope.mutable_mconferencemsg();
  conference->set_econftype(CONFMSGTYPE_DESC);
  // Carries the ids and the new chairman; the subject, times and layout stay unset, so they are
  // absent from the message and not overwritten with empty values by it.
  MConfDescMessage* desc = conference->mutable_mconfdescmsg();
  desc->set_ngroupid(nGroupID);
  desc->set_nserverid(nConfServerID);
  *desc->mutable_mchairuserbasemsg() = chair;
  FinishWhole(envelope, out);
}

// Same shape as the change of chairman, with the subject as the one changed field. An empty
// subject is still sent, since setting a field marks it as present.
void ConfCmdSerializer::BuildModifySubjectMessage(std::int64_t nGroupID, const std::string& sConfServerID,
                                                  const std::string& sSubject, std::string& out) {
  QuarvMessage envelope = ConfEnvelope(false);
  MConferenceMessage* conference = envelope.mutable_mconferencemsg();
  conference->set_econftype(CONFMSGTYPE_DESC);
  MConfDescMessage* desc = conference->mutable_mconfdescmsg();
  desc->set_ngroupid(nGroupID);
  desc->set_nserverid(StringToInt(sConfServerID));
  desc->set_ssubject(sSubject);
  FinishWhole(envelope, out);
}

// Fills the conference id and permission operation that CAudioConfStrategy::OnRecvMessage reads on
// the receiving side: the user id there decides whether the message concerns the own user.
ConfBuildStatus ConfCmdSerializer::BuildPermissionMessage(std::int64_t nGroupID, std::int32_t nConfServerID,
                                                          std::int32_t eDataOperType,
                                                          std::int32_t eDataPermissionType,
                                                          std::int32_t eDataPermissionStatus,
                                                          std::int64_t nDstUserID, std::int32_t nDstServerID,
                                                          std::string& out) {
  // All three numbers must name an enum value. A valid type with an unknown status, for example,
  // is refused as a whole.
  if (!EDATAOPERTYPE_IsValid(eDataOperType) || !EDATAPERMISSIONTYPE_IsValid(eDataPermissionType) ||
      !EDATAPERMISSIONSTATUS_IsValid(eDataPermissionStatus))
    return Refuse(ConfBuildStatus::kUnknownValue, out);
  QuarvMessage envelope = ConfEnvelope();
  MConferenceMessage* conference = envelope.mutable_mconferencemsg();
  conference->set_econftype(CONFMSGTYPE_PERMISSION);
  conference->mutable_mconfdescmsg()->set_ngroupid(nGroupID);
  conference->mutable_mconfdescmsg()->set_nserverid(nConfServerID);
  MDataPermissionOperMessage* oper = conference->mutable_mdatapermissionopermsg();
  oper->set_edataopertype(static_cast<EDATAOPERTYPE>(eDataOperType));
  oper->set_edatapermissiontype(static_cast<EDATAPERMISSIONTYPE>(eDataPermissionType));
  oper->set_edatapermissionstatus(static_cast<EDATAPERMISSIONSTATUS>(eDataPermissionStatus));
  // The user whose right changes, not the one who asks for it; the requester does not appear in
  // the fields set here.
  oper->mutable_muserbasemsg()->set_nuserid(nDstUserID);
  oper->mutable_muserbasemsg()->set_nserverid(nDstServerID);
  return Finish(envelope, out);
}

// The inviter is copied into the call, while the invited device is described by its URI and
// nickname in a separate user message.
ConfBuildStatus ConfCmdSerializer::BuildSipH323InviteMessage(const MUserBaseMessage& inviter,
                                                             const std::string& sUri, std::int64_t nGroupID,
                                                             const std::string& sConfID,
                                                             std::int32_t eCallType,
                                                             const std::string& sNickName, std::string& out) {
  if (!ESIPH323CALLTYPE_IsValid(eCallType)) return Refuse(ConfBuildStatus::kUnknownValue, out);
  QuarvMessage envelope = ConfEnvelope();
  MCallMessage* call = SipCall(envelope, eCallType, nGroupID, EMEDIAOPER_INVITE, inviter);
  call->set_binvite(true);
  // A call lists its media one by one. Each add call appends a new entry, so audio comes first and
  // video second.
  MCallTypeMessage* audio = call->add_mcalltypemsglist();
  audio->set_emediatype(EMEDIATYPE_AUDIO);
  audio->set_smediaid(sConfID);
  MCallTypeMessage* video = call->add_mcalltypemsglist();
  video->set_emediatype(EMEDIATYPE_VIDEO);
  video->set_smediaid(sUri);
  call->mutable_msiph323userbasemsg()->set_suri(sUri);
  call->mutable_msiph323userbasemsg()->set_snickname(sNickName);
  // The inviter's message comes from the caller, so the final status has to be looked at and not
  // just the check at the top.
  return Finish(envelope, out);
}

// The counterpart of the invitation: the same call message with a close operation. The device is
// named by its user id here, not by its URI, and no media are listed.
ConfBuildStatus ConfCmdSerializer::BuildSipH323DestroyMessage(const MUserBaseMessage& own,
                                                              std::int64_t nGroupID, std::int32_t eCallType,
                                                              std::int64_t nSipUserID, std::string& out) {
  if (!ESIPH323CALLTYPE_IsValid(eCallType)) return Refuse(ConfBuildStatus::kUnknownValue, out);
  QuarvMessage envelope = ConfEnvelope();
  MCallMessage* call = SipCall(envelope, eCallType, nGroupID, EMEDIAOPER_CLOSE, own);
  call->mutable_msiph323userbasemsg()->set_nuserid(nSipUserID);
  return Finish(envelope, out);
}

void ConfCmdSerializer::BuildCtrlTransMessage(const std::string& sMediaID, std::int64_t nUserID, bool bTrans,
                                              std::string& out) {
  QuarvMessage envelope = ConfEnvelope();
  // Overrides the envelope's type, because the payload is not a conference message.
  envelope.set_etype(EMESSAGETYPE_CTRLTRANS);
  MCtrlTransMessage* ctrl = envelope.mutable_mctrltransmsg();
  // Fixed to audio; the caller chooses the media id, the user and whether bTrans is on, but not
  // the kind of media.
  ctrl->set_emediatype(EMEDIATYPE_AUDIO);
  ctrl->set_smediaid(sMediaID);
  ctrl->set_nuserid(nUserID);
  ctrl->set_btrans(bTrans);
  FinishWhole(envelope, out);
}

// Adds a route for one user and one media id to the given address. The address and port are
// written as given, with no check for an empty address or a port out of range.
void ConfCmdSerializer::BuildAddTransRouterMessage(const std::string& sMediaID, std::int64_t nUserID,
                                                   const std::string& sIp, std::int32_t nPort,
                                                   std::string& out) {
  QuarvMessage envelope = ConfEnvelope();
  envelope.set_etype(EMESSAGETYPE_UPDATETRANSROUTERTABLE);
  MUpdateTransRouterTableMessage* route = envelope.mutable_mupdatetransroutertablemsg();
  route->set_emgropertype(EMGROPERTYPE_ADD);
  route->set_nuserid(nUserID);
  route->set_smediaid(sMediaID);
  route->mutable_mipaddrmsg()->set_sip(sIp);
  route->mutable_mipaddrmsg()->set_nport(nPort);
  // The address is always marked as TCP; the caller cannot choose another transport.
  route->mutable_mipaddrmsg()->set_eiptype(EIPTYPE_TCP);
  FinishWhole(envelope, out);
}

// Needs no address: a removal carries just the user and the media id, so these should be the
// values given when the route was added.
void ConfCmdSerializer::BuildDelTransRouterMessage(const std::string& sMediaID, std::int64_t nUserID,
                                                   std::string& out) {
  QuarvMessage envelope = ConfEnvelope();
  envelope.set_etype(EMESSAGETYPE_UPDATETRANSROUTERTABLE);
  MUpdateTransRouterTableMessage* route = envelope.mutable_mupdatetransroutertablemsg();
  route->set_emgropertype(EMGROPERTYPE_DEL);
  route->set_nuserid(nUserID);
  route->set_smediaid(sMediaID);
  FinishWhole(envelope, out);
}

void ConfCmdSerializer::BuildInviteNotifyMsg(const MConfDescMessage& desc, std::string& out) {
  // A message of its own, not wrapped in a QuarvMessage envelope like the others, so it cannot be
  // parsed as one.
  MConfNotifyMessage notice;
  notice.set_econfnotifytype(ECONFNOTIFYTYPE_INVITE);
  const MUserBaseMessage& creator = desc.ncreateuserbasemsg();
  notice.mutable_msrcuserbasemsg()->set_nuserid(creator.nuserid());
  // The nickname is copied only if the creator has one, which keeps "no nickname" distinct from an
  // empty nickname for the receiver.
  if (creator.has_snickname()) notice.mutable_msrcuserbasemsg()->set_snickname(creator.snickname());
  *notice.mutable_mconfdescmsg() = desc;
  FinishWhole(notice, out);
}

// Writes into an element that the caller owns and adds attributes only, no children. Fields
// missing from the message are read as their defaults, so every attribute is written in any case.
void ConfCmdSerializer::WriteVodAttributes(const MVodMessage& vod, judo::Element& element) {
  element.PutAttrib("userid", Int64ToString(vod.nuserid()));
  element.PutAttrib("id", vod.svodid());
  element.PutAttrib("name", vod.svodname());
  element.PutAttrib("url", vod.svodurl());
  element.PutAttrib("snapshoturl", vod.svodsnapshoturl());
  // The time goes through the 64-bit conversion, like the user id, so large values are not cut
  // off.
  element.PutAttrib("time", Int64ToString(vod.nvodtime()));
}

// Uses the same attribute names as the VOD writer for what both have in common, so a reader can
// treat these alike; there is no snapshot or time for a live stream.
void ConfCmdSerializer::WriteLiveAttributes(const MLiveMessage& live, judo::Element& element) {
  element.PutAttrib("userid", Int64ToString(live.nuserid()));
  element.PutAttrib("id", live.sliveid());
  element.PutAttrib("name", live.slivename());
  element.PutAttrib("url", live.sliveurl());
}
