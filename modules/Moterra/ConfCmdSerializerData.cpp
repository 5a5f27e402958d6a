// The DB-media messages (MDBMediaMessage) and the media-data messages of the
// mixing media server (MMediaDataMessage).
#include "ConfCmdSerializer.h"
#include "ConfSerializeDetail.h"
#include "GlobalController.h"
#include "palvo/Log.h"

using namespace moterra::serialize;

// The chair is changed by user id alone: the chair record inside the description gets nChairUserID
// and no name or server id, and nGroupID tells which conference the change belongs to. All inputs
// are plain values, so there is no status to return.
void ConfCmdSerializer::BuildChangeChairDBMsg(std::int64_t nGroupID, std::int64_t nChairUserID,
                                              std::string& out) {
  MDBMediaMessage message = ConfDBMessage(ECONFDBTYPE_CHANGECHAIR);
  MConfDescMessage* desc = message.mutable_mconfdbmsg()->mutable_mconfdescmsg();
  desc->set_ngroupid(nGroupID);
  desc->mutable_mchairuserbasemsg()->set_nuserid(nChairUserID);
  FinishWhole(message, out);
}

void ConfCmdSerializer::BuildModifySubjectDBMsg(const std::string& sSubject, std::int64_t nGroupID,
                                                std::string& out) {
  MDBMediaMessage message = ConfDBMessage(ECONFDBTYPE_MODIFYSUBJECT);
  MConfDescMessage* desc = message.mutable_mconfdbmsg()->mutable_mconfdescmsg();
  desc->set_ngroupid(nGroupID);
  // The setter marks the field as present even for an empty sSubject, so a subject can be cleared:
  // the reader sees an empty subject, not a missing one.
  desc->set_ssubject(sSubject);
  FinishWhole(message, out);
}

void ConfCmdSerializer::BuildModifyLayoutDBMsg(std::int64_t nGroupID, std::int32_t nLayout,
                                               std::string& out) {
  MDBMediaMessage message = ConfDBMessage(ECONFDBTYPE_MODIFYLAYOUT);
  MConfDescMessage* desc = message.mutable_mconfdbmsg()->mutable_mconfdescmsg();
  desc->set_ngroupid(nGroupID);
  // nLayout goes out as a plain number with no enum check, unlike eVideoMixerLayout in
  // BuildCreateMixerMediaDataMsg, so an unusual value is passed on and not refused.
  desc->set_nlayout(nLayout);
  FinishWhole(message, out);
}

void ConfCmdSerializer::BuildAddRecordDBMsg(std::int64_t nUserID, const std::string& sVodID,
                                            const std::string& sVodName, const std::string& sVodUrl,
                                            const std::string& sVodSnapShotUrl, std::int64_t nVodTime,
                                            std::int64_t nGroupID, std::string& out) {
  MDBMediaMessage message = ConfDBMessage(ECONFDBTYPE_ADDRECORD);
  MConfDescMessage* desc = message.mutable_mconfdbmsg()->mutable_mconfdescmsg();
  // The group id sits on the description and the recording in its repeated list. This operation
  // appends a single entry, so each added recording takes a message of its own.
  desc->set_ngroupid(nGroupID);
  *desc->add_mvodmsglist() = MakeVod(nUserID, sVodID, sVodName, sVodUrl, sVodSnapShotUrl, nVodTime);
  FinishWhole(message, out);
}

void ConfCmdSerializer::BuildDelRecordDBMsg(const std::string& sVodID, std::int64_t nGroupID,
                                            std::string& out) {
  MDBMediaMessage message = ConfDBMessage(ECONFDBTYPE_DELRECORD);
  MConfDescMessage* desc = message.mutable_mconfdbmsg()->mutable_mconfdescmsg();
  desc->set_ngroupid(nGroupID);
  // The list entry carries sVodID and nothing else. Name, URLs and time stay unset, so the id
  // together with the group is all that identifies the recording to delete.
  desc->add_mvodmsglist()->set_svodid(sVodID);
  FinishWhole(message, out);
}

// Passes on a member message the caller has already filled. Its operation type and description go
// out as they are and no group id is added here, so member must already hold them. Since the copy
// may lack a required field, the result comes from Finish and has to be checked.
ConfBuildStatus ConfCmdSerializer::BuildConfOperDBMsg(const MConfMemberMessage& member, std::string& out) {
  MDBMediaMessage message = ConfDBMessage(ECONFDBTYPE_CONFOPER);
  *message.mutable_mconfdbmsg()->mutable_mconfmembermsg() = member;
  return Finish(message, out);
}

void ConfCmdSerializer::BuildInviteDBMsg(std::int64_t nGroupID, const MConfMemberMessage& member,
                                         std::string& out) {
  MDBMediaMessage message = ConfDBMessage(ECONFDBTYPE_CONFOPER);
  MConfMemberMessage* invite = message.mutable_mconfdbmsg()->mutable_mconfmembermsg();
  // The database type is the same as in BuildConfOperDBMsg, so this operation type is what marks
  // the message as an invitation. It is set here and not taken from member, whose own type may
  // describe another operation.
  invite->set_econfopertype(ECONFOPERTYPE_INVITE);
  *invite->mutable_mdstmeetusermsglist() = member.mdstmeetusermsglist();
  // Just the user list comes from member. The description is a new one holding only nGroupID, so
  // other conference details in member do not reach the database message.
  invite->mutable_mconfdescmsg()->set_ngroupid(nGroupID);
  FinishWhole(message, out);
}

void ConfCmdSerializer::BuildGetConfMembersDBMsg(std::int64_t nGroupID, std::string& out) {
  // Starts from an empty message and not from ConfDBMessage, because this request has another
  // message type and fills mgroupmembermsg in place of mconfdbmsg.
  MDBMediaMessage message;
  message.set_edbmessagetype(EDBMSGTYPE_GETGROUPMEMBER);
  MGetGroupMemberMessage* members = message.mutable_mgroupmembermsg();
  // This type and the sub-message filled next both say that the group is a conference; change them
  // together.
  members->set_egetgroupmemberopertype(EGETGROUPMEMBEROPERTYPE_CONF);
  members->mutable_mgetconfgroupmembermsg()->set_ngroupid(nGroupID);
  FinishWhole(message, out);
}

ConfBuildStatus ConfCmdSerializer::BuildCreateMixerMediaDataMsg(const std::string& sMediaID,
                                                                std::int32_t nServerID,
                                                                std::int32_t eVideoMixerLayout,
                                                                std::int32_t nWidth, std::int32_t nHeight,
                                                                std::int32_t nFrame, std::string& out) {
  // Checked before anything is built, because a proto2 enum field cannot carry an unlisted number:
  // the parser on the other side would treat the field as absent.
  if (!EVIDEOMIXERLAYOUT_IsValid(eVideoMixerLayout)) return Refuse(ConfBuildStatus::kUnknownValue, out);
  MMediaDataMessage message;
  FillCreateMixer(*message.mutable_mcreatevideomixermsg(), sMediaID, nServerID, eVideoMixerLayout, nWidth,
                  nHeight, nFrame);
  return Finish(message, out);
}

void ConfCmdSerializer::BuildJoinMixerMediaDataMsg(std::int32_t nServerID, const std::string& sMediaID,
                                                   std::string& out) {
  MMediaDataMessage message;
  // Each mutable call returns the same sub-message, created on first use, so both values land in
  // one record.
  message.mutable_mjoinvideomixermsg()->set_nserverid(nServerID);
  message.mutable_mjoinvideomixermsg()->set_smediaid(sMediaID);
  FinishWhole(message, out);
}

void ConfCmdSerializer::BuildAddMixerMediaDataMsg(std::int32_t nServerID, const std::string& sMediaID,
                                                  std::int64_t nUserID, const std::string& sDevID,
                                                  std::int32_t nPos, const std::string& sIp,
                                                  std::int32_t nPort, std::int32_t nIOServiceType,
                                                  std::string& out) {
  PALVO_LOG_DETAIL("nIOServiceType = %d", nIOServiceType);
  MMediaDataMessage message;
  MAddVideoMixerMessage* add = message.mutable_maddvideomixermsg();
  add->set_nserverid(nServerID);
  add->set_smediaid(sMediaID);
  add->set_nuserid(nUserID);
  add->set_sdevid(sDevID);
  add->set_npos(nPos);
  // The address is owned by add, and so by message; the pointer is valid only while message lives.
  // For nIOServiceType 5 it ends up with sIp, nPort and type 3; for 2 it holds sIp and nPort
  // alone, and has_eiptype is false.
  MIpAddrMessage* address = add->mutable_mipaddrmsg();
  address->set_sip(sIp);
  address->set_nport(nPort);
  // EIPTYPE has no value for another IO service type: the field stays out,
  // which a reader of the schema cannot tell from an unlisted number.
  if (nIOServiceType == CGlobalController::kIOServiceTCP)
    address->set_eiptype(EIPTYPE_TCP);
  else if (nIOServiceType == CGlobalController::kIOServiceUDX)
    address->set_eiptype(EIPTYPE_UDX);
  FinishWhole(message, out);
  // Logs the message itself, which serialising leaves unchanged, and not the binary text in out.
  PALVO_LOG_DETAIL("mMediaDataMsg.DebugString() = %s", palvo::proto::RedactedDebugString(message).c_str());
}

// Unlike the add message, the removal has no user id or position: the device is found by sDevID
// within the mixer sMediaID, so pass the same ids that were used to add it.
void ConfCmdSerializer::BuildDelMixerMediaDataMsg(std::int32_t nServerID, const std::string& sMediaID,
                                                  const std::string& sDevID, std::string& out) {
  MMediaDataMessage message;
  message.mutable_mdelvideomixermsg()->set_nserverid(nServerID);
  message.mutable_mdelvideomixermsg()->set_smediaid(sMediaID);
  message.mutable_mdelvideomixermsg()->set_sdevid(sDevID);
  FinishWhole(message, out);
}
