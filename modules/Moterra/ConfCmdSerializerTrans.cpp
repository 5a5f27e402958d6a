// The conference-channel messages (MConfTransMessage).
#include "ConfCmdSerializer.h"
#include "ConfSerializeDetail.h"
#include "util/Utility.h"

using namespace moterra::serialize;

// The type is the whole content. A heartbeat names no group, so the message is built directly and
// not through TransMessage, which takes a group id.
void ConfCmdSerializer::BuildHeartBeatTransMsg(std::string& out) {
  MConfTransMessage message;
  message.set_econftype(CONFMSGTYPE_HEARTBEAT);
  FinishWhole(message, out);
}

// Announces that a user enters. The data nests in levels: the message, the member operation, its
// source user and that user's base data. Each mutable_ call creates the level it returns, so no
// level has to be allocated first. The status that Finish returns goes back to the caller.
ConfBuildStatus ConfCmdSerializer::BuildEnterTransMsg(const std::string& sNickName, std::int64_t nGroupID,
                                                      std::int32_t nConfServerID, std::int64_t nEnterTime,
                                                      std::int32_t eUserRole, std::int64_t nUserID,
                                                      std::int32_t nServerID, std::int32_t eUEType,
                                                      std::int32_t eAccountType, std::string& out) {
  // The check must come before the casts below, because static_cast would turn any number into the
  // enumeration type. One unknown value among the three refuses the whole message before anything
  // is built.
  if (!EUSERROLE_IsValid(eUserRole) || !EUETYPE_IsValid(eUEType) || !EACCOUNTTYPE_IsValid(eAccountType))
    return Refuse(ConfBuildStatus::kUnknownValue, out);
  MConfTransMessage message = TransMessage(CONFMSGTYPE_MEMBER, nGroupID);
  // Two server ids travel in this message: nConfServerID belongs to the message itself, nServerID
  // further down to the user. Both are 32-bit integers, so the compiler would not notice if they
  // were swapped.
  message.set_nserverid(nConfServerID);
  MConfMemberMessage* member = message.mutable_mconfmembermsg();
  member->set_econfopertype(ECONFOPERTYPE_ENTER);
  MConfUserMessage* source = member->mutable_msrcmeetusermsg();
  source->set_euserrole(static_cast<EUSERROLE>(eUserRole));
  source->set_nentertime(nEnterTime);
  MUserBaseMessage* own = source->mutable_muserbasemsg();
  own->set_euetype(static_cast<EUETYPE>(eUEType));
  own->set_eaccounttype(static_cast<EACCOUNTTYPE>(eAccountType));
  own->set_nuserid(nUserID);
  own->set_snickname(sNickName);
  own->set_nserverid(nServerID);
  return Finish(message, out);
}

// Names the user by id alone. The group id is handed to TransMessage and also written into the
// description inside the member operation, a part that BuildEnterTransMsg leaves out.
void ConfCmdSerializer::BuildExitTransMsg(std::int64_t nGroupID, std::int64_t nUserID, std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_MEMBER, nGroupID);
  MConfMemberMessage* member = message.mutable_mconfmembermsg();
  member->set_econfopertype(ECONFOPERTYPE_EXIT);
  member->mutable_msrcmeetusermsg()->mutable_muserbasemsg()->set_nuserid(nUserID);
  member->mutable_mconfdescmsg()->set_ngroupid(nGroupID);
  FinishWhole(message, out);
}

// Fills a message that the caller owns, and leaves the serializing to the caller. The returned
// reference points at the source user inside message, so further user fields can be set after the
// call. It holds only while message lives and that part is neither cleared nor replaced. Fields of
// message that are not set here keep what they had.
MUserBaseMessage& ConfCmdSerializer::FillLeaveTransMsg(MConfTransMessage& message, std::int64_t nGroupID,
                                                       std::int64_t nUserID) {
  message.set_econftype(CONFMSGTYPE_MEMBER);
  message.set_ngroupid(nGroupID);
  MConfMemberMessage* member = message.mutable_mconfmembermsg();
  member->set_econfopertype(ECONFOPERTYPE_LEAVE);
  member->mutable_mconfdescmsg()->set_ngroupid(nGroupID);
  MUserBaseMessage* source = member->mutable_msrcmeetusermsg()->mutable_muserbasemsg();
  source->set_nuserid(nUserID);
  return *source;
}

// Wraps a member operation that is already complete: the operation type is the one in member, and
// only the type and group id of the outer message are set here.
void ConfCmdSerializer::FillMemberTransMsg(MConfTransMessage& message, const MConfMemberMessage& member,
                                           std::int64_t nGroupID) {
  message.set_econftype(CONFMSGTYPE_MEMBER);
  message.set_ngroupid(nGroupID);
  // member may be the sub-message of this very message, when a caller has filled it in place.
  // Comparing the addresses then skips copying an object onto itself. mutable_ creates the
  // sub-message when there is none, so the comparison has an address to work with.
  if (&member != message.mutable_mconfmembermsg()) *message.mutable_mconfmembermsg() = member;
}

// Takes nothing from member but its destination users. The operation type, source user and
// description that member may hold are not carried over: the operation is set to MEMBERJOIN and
// the description gets nGroupID.
void ConfCmdSerializer::BuildMemberJoinTransMsg(std::int64_t nGroupID, const MConfMemberMessage& member,
                                                std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_MEMBER, nGroupID);
  MConfMemberMessage* join = message.mutable_mconfmembermsg();
  join->set_econfopertype(ECONFOPERTYPE_MEMBERJOIN);
  join->mutable_mconfdescmsg()->set_ngroupid(nGroupID);
  *join->mutable_mdstmeetusermsglist() = member.mdstmeetusermsglist();
  FinishWhole(message, out);
}

// The description text is stored as it stands, without being parsed. Both setters reach the same
// sub-message, since mutable_ returns the existing one on the second call.
void ConfCmdSerializer::BuildUserVideoTransMsg(const std::string& sVideoDesc, std::int64_t nGroupID,
                                               std::int64_t nUserID, std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_USERVIDEO, nGroupID);
  message.mutable_mvideodevmsg()->set_nuserid(nUserID);
  message.mutable_mvideodevmsg()->set_svideodesc(sVideoDesc);
  FinishWhole(message, out);
}

// Copies the caller's operation whole, so oper can be changed or destroyed afterwards.
// BuildGrantSpeakTransMsg ends here too, which keeps the wrapping of permission operations in one
// place.
ConfBuildStatus ConfCmdSerializer::BuildPermissionTransMsg(const MDataPermissionOperMessage& oper,
                                                           std::int64_t nGroupID, std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_PERMISSION, nGroupID);
  *message.mutable_mdatapermissionopermsg() = oper;
  return Finish(message, out);
}

// A narrow form of BuildPermissionTransMsg: the operation is fixed to a grant and the permission
// to speaking, and only the status varies. Every valid status goes through the same path, so the
// status, not the operation type, tells what is being done.
ConfBuildStatus ConfCmdSerializer::BuildGrantSpeakTransMsg(std::int32_t eDataPermissionStatus,
                                                           std::int64_t nUserID, std::int32_t nServerID,
                                                           std::int64_t nGroupID, std::string& out) {
  // The status arrives as a raw number and is cast below, so it is checked before the operation is
  // put together.
  if (!EDATAPERMISSIONSTATUS_IsValid(eDataPermissionStatus))
    return Refuse(ConfBuildStatus::kUnknownValue, out);
  MDataPermissionOperMessage oper;
  oper.set_edataopertype(DATA_GRANT);
  oper.set_edatapermissiontype(PERMISSIONTYPE_SPEAK);
  oper.set_edatapermissionstatus(static_cast<EDATAPERMISSIONSTATUS>(eDataPermissionStatus));
  oper.mutable_muserbasemsg()->set_nuserid(nUserID);
  oper.mutable_muserbasemsg()->set_nserverid(nServerID);
  return BuildPermissionTransMsg(oper, nGroupID, out);
}

// Sends the change as a conference description with just this setting filled in. The other fields
// of that description read as defaults and say nothing about the current state of the conference.
void ConfCmdSerializer::BuildSyncDesktopTransMsg(std::int64_t nGroupID, bool bSyncDesktop, std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_DESC, nGroupID);
  message.mutable_mconfdescmsg()->set_bsyncdesktop(bSyncDesktop);
  FinishWhole(message, out);
}

// nLayout goes in as a plain integer, with no enumeration to check it against. That sets it apart
// from eVideoMixerLayout in BuildCreateMixerTransMsg.
void ConfCmdSerializer::BuildLayoutTransMsg(std::int64_t nGroupID, std::int32_t nLayout, std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_DESC, nGroupID);
  message.mutable_mconfdescmsg()->set_nlayout(nLayout);
  FinishWhole(message, out);
}

// One method serves both directions, as true and false go through the same setter.
void ConfCmdSerializer::BuildCanOperTransMsg(std::int64_t nGroupID, bool bCanOper, std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_DESC, nGroupID);
  message.mutable_mconfdescmsg()->set_bcanoper(bCanOper);
  FinishWhole(message, out);
}

// Shares its message type with the layout and desktop changes; the field that is filled in, not
// the type, tells which setting is meant.
void ConfCmdSerializer::BuildInviteUserTransMsg(std::int64_t nGroupID, bool bInviteUser, std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_DESC, nGroupID);
  message.mutable_mconfdescmsg()->set_binviteuser(bInviteUser);
  FinishWhole(message, out);
}

// Concerns a setting of the conference and so names no user. BuildAudioActivationTransMsg has its
// own message type and carries a user id.
void ConfCmdSerializer::BuildVoiceActivationTransMsg(std::int64_t nGroupID, bool bVoiceActivation,
                                                     std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_DESC, nGroupID);
  message.mutable_mconfdescmsg()->set_bvoiceactivation(bVoiceActivation);
  FinishWhole(message, out);
}

// The new chair is a nested user with nothing but the id set, so name and role have to be known
// from elsewhere.
void ConfCmdSerializer::BuildChairTransMsg(std::int64_t nGroupID, std::int64_t nChairUserID,
                                           std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_DESC, nGroupID);
  message.mutable_mconfdescmsg()->mutable_mchairuserbasemsg()->set_nuserid(nChairUserID);
  FinishWhole(message, out);
}

// The group operation type and the sub-message that is filled must agree: FILE goes with
// mgroupfilemsg here, as WB goes with mgroupwbmsg and DOC with mgroupdocmsg in the methods below.
// file is copied whole.
ConfBuildStatus ConfCmdSerializer::BuildGroupFileTransMsg(const MGroupFileMessage& file,
                                                          std::int64_t nGroupID, std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_GROUP, nGroupID);
  message.mutable_mgroupopermsg()->set_egroupopertype(EGROUPOPERTYPE_FILE);
  *message.mutable_mgroupopermsg()->mutable_mgroupfilemsg() = file;
  return Finish(message, out);
}

// Builds a group operation with two levels of meaning: the outer type says that it concerns a
// whiteboard, the inner one that the whiteboard is created. BuildDestroyWBoardTransMsg keeps the
// outer type and changes the inner one.
ConfBuildStatus ConfCmdSerializer::BuildCreateWBoardTransMsg(const std::string& sMediaID,
                                                             std::int32_t eGroupType, std::int64_t nGroupID,
                                                             std::int32_t nWhiteIndex, std::string& out) {
  // eGroupType is cast further down, so an unknown number has to be turned away here.
  if (!EGROUPTYPE_IsValid(eGroupType)) return Refuse(ConfBuildStatus::kUnknownValue, out);
  MConfTransMessage message = TransMessage(CONFMSGTYPE_GROUP, nGroupID);
  MGroupOperMessage* group = message.mutable_mgroupopermsg();
  group->set_egroupopertype(EGROUPOPERTYPE_WB);
  group->set_egrouptype(static_cast<EGROUPTYPE>(eGroupType));
  group->mutable_mgroupwbmsg()->set_emgropertype(EMGROPERTYPE_CREATE);
  group->mutable_mgroupwbmsg()->set_smediaid(sMediaID);
  group->mutable_mgroupwbmsg()->set_nwhiteindex(nWhiteIndex);
  return Finish(message, out);
}

// Follows the same steps as BuildCreateWBoardTransMsg, with the DOC type and its own sub-message.
// A file name takes the place of the whiteboard index.
ConfBuildStatus ConfCmdSerializer::BuildCreateDocTransMsg(const std::string& sMediaID,
                                                          const std::string& sFileName,
                                                          std::int32_t eGroupType, std::int64_t nGroupID,
                                                          std::string& out) {
  if (!EGROUPTYPE_IsValid(eGroupType)) return Refuse(ConfBuildStatus::kUnknownValue, out);
  MConfTransMessage message = TransMessage(CONFMSGTYPE_GROUP, nGroupID);
  MGroupOperMessage* group = message.mutable_mgroupopermsg();
  group->set_egroupopertype(EGROUPOPERTYPE_DOC);
  group->set_egrouptype(static_cast<EGROUPTYPE>(eGroupType));
  group->mutable_mgroupdocmsg()->set_emgropertype(EMGROPERTYPE_CREATE);
  group->mutable_mgroupdocmsg()->set_smediaid(sMediaID);
  group->mutable_mgroupdocmsg()->set_sfilename(sFileName);
  return Finish(message, out);
}

// The group type is fixed to the conference group. With no raw number to check there is nothing to
// refuse, and the method returns no status. The whiteboard is identified by its media id; the
// index is not sent.
void ConfCmdSerializer::BuildDestroyWBoardTransMsg(const std::string& sMediaID, std::int64_t nGroupID,
                                                   std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_GROUP, nGroupID);
  MGroupOperMessage* group = message.mutable_mgroupopermsg();
  group->set_egroupopertype(EGROUPOPERTYPE_WB);
  group->set_egrouptype(EGROUPTYPE_CONFGROUP);
  group->mutable_mgroupwbmsg()->set_emgropertype(EMGROPERTYPE_DESTROY);
  group->mutable_mgroupwbmsg()->set_smediaid(sMediaID);
  FinishWhole(message, out);
}

namespace {

// Holds the common part of the two vote notices, which differ only in the operation. That
// parameter already has the enumeration type, so no validity check is needed.
void BuildVoteNotice(EMGROPERTYPE operation, const std::string& mediaId, std::int64_t groupId,
                     std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_NOTIFYVOTE, groupId);
  message.mutable_mvotenotifymsg()->set_emgropertype(operation);
  message.mutable_mvotenotifymsg()->set_smediaid(mediaId);
  FinishWhole(message, out);
}

}  // namespace

// The media id is the only detail of the vote that is sent.
void ConfCmdSerializer::BuildCreateVoteTransMsg(const std::string& sMediaID, std::int64_t nGroupID,
                                                std::string& out) {
  BuildVoteNotice(EMGROPERTYPE_CREATE, sMediaID, nGroupID, out);
}

// Must be given the same media id as the creation, since the notice has nothing else to tell one
// vote from another.
void ConfCmdSerializer::BuildDestroyVoteTransMsg(const std::string& sMediaID, std::int64_t nGroupID,
                                                 std::string& out) {
  BuildVoteNotice(EMGROPERTYPE_DESTROY, sMediaID, nGroupID, out);
}

// The recording travels as the single entry of a list, because the notice has a list field even
// for one recording. MakeVod puts the entry together from the six values, and the result is
// assigned to the newly added element.
void ConfCmdSerializer::BuildAddVodTransMsg(std::int64_t nUserID, const std::string& sVodID,
                                            const std::string& sVodName, const std::string& sVodUrl,
                                            const std::string& sVodSnapShotUrl, std::int64_t nVodTime,
                                            std::int64_t nGroupID, std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_RTMP, nGroupID);
  MRtmpNotifyMessage* rtmp = message.mutable_mrtmpnotifymsg();
  rtmp->set_ertmpnotifytype(ERTMPNOTIFYTYPE_VOD);
  rtmp->mutable_mvodnotifymsg()->set_emgropertype(EMGROPERTYPE_ADD);
  *rtmp->mutable_mvodnotifymsg()->add_mvodmsglist() =
      MakeVod(nUserID, sVodID, sVodName, sVodUrl, sVodSnapShotUrl, nVodTime);
  FinishWhole(message, out);
}

// The entry carries the id alone. That is enough for CConfDescObj::DelVod, which compares nothing
// but svodid.
void ConfCmdSerializer::BuildDelVodTransMsg(const std::string& sVodID, std::int64_t nGroupID,
                                            std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_RTMP, nGroupID);
  MRtmpNotifyMessage* rtmp = message.mutable_mrtmpnotifymsg();
  rtmp->set_ertmpnotifytype(ERTMPNOTIFYTYPE_VOD);
  rtmp->mutable_mvodnotifymsg()->set_emgropertype(EMGROPERTYPE_DEL);
  rtmp->mutable_mvodnotifymsg()->add_mvodmsglist()->set_svodid(sVodID);
  FinishWhole(message, out);
}

// The notice type LIVE and the sub-message mlivenotifymsg belong together, as VOD and
// mvodnotifymsg do above. START is set one level further in, next to the stream's own data.
void ConfCmdSerializer::BuildLiveStartTransMsg(std::int64_t nUserID, const std::string& sLiveID,
                                               const std::string& sLiveName, const std::string& sLiveUrl,
                                               std::int64_t nGroupID, std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_RTMP, nGroupID);
  MRtmpNotifyMessage* rtmp = message.mutable_mrtmpnotifymsg();
  rtmp->set_ertmpnotifytype(ERTMPNOTIFYTYPE_LIVE);
  rtmp->mutable_mlivenotifymsg()->set_elivenotifytype(ELIVENOTIFYTYPE_START);
  MLiveMessage* live = rtmp->mutable_mlivenotifymsg()->mutable_mlivemsg();
  live->set_nuserid(nUserID);
  live->set_sliveid(sLiveID);
  live->set_slivename(sLiveName);
  live->set_sliveurl(sLiveUrl);
  FinishWhole(message, out);
}

// Sends only the user and the live id; the name and URL given at the start are not repeated.
void ConfCmdSerializer::BuildLiveStopTransMsg(std::int64_t nUserID, const std::string& sLiveID,
                                              std::int64_t nGroupID, std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_RTMP, nGroupID);
  MRtmpNotifyMessage* rtmp = message.mutable_mrtmpnotifymsg();
  rtmp->set_ertmpnotifytype(ERTMPNOTIFYTYPE_LIVE);
  rtmp->mutable_mlivenotifymsg()->set_elivenotifytype(ELIVENOTIFYTYPE_STOP);
  MLiveMessage* live = rtmp->mutable_mlivenotifymsg()->mutable_mlivemsg();
  live->set_nuserid(nUserID);
  live->set_sliveid(sLiveID);
  FinishWhole(message, out);
}

// There is no body: the message type and the group id say everything, and no user is singled out.
void ConfCmdSerializer::BuildMuteTransMsg(std::int64_t nGroupID, std::string& out) {
  FinishWhole(TransMessage(CONFMSGTYPE_MUTE, nGroupID), out);
}

// Names one user within the group by id.
void ConfCmdSerializer::BuildAudioActivationTransMsg(std::int64_t nGroupID, std::int64_t nUserID,
                                                     std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_AUDIOACTIVATION, nGroupID);
  message.mutable_maudioactivationmsg()->set_nuserid(nUserID);
  FinishWhole(message, out);
}

namespace {

// The list of a synchronised video notice: to mobiles for 16, to all else.
google::protobuf::RepeatedPtrField<MOpenVideoMessage>* SyncVideoList(MConfTransMessage& message,
                                                                     ESYNCVIDEOOPER operation) {
  // The type already stored in message decides which sub-message is used, so this function must be
  // called after TransMessage. The operation is set in the same sub-message whose list is
  // returned. The pointer refers into message and must not outlive it.
  if (message.econftype() == CONFMSGTYPE_SYNCVIDEOTOMOBILE) {
    message.mutable_msyncvideotomobilemsg()->set_esyncvideooper(operation);
    return message.mutable_msyncvideotomobilemsg()->mutable_mopenvideomsglist();
  }
  // Any type other than the mobile one ends up here, including types that have nothing to do with
  // video; narrowing the choice is left to the callers.
  message.mutable_msyncvideomsg()->set_esyncvideooper(operation);
  return message.mutable_msyncvideomsg()->mutable_mopenvideomsglist();
}

}  // namespace

// Turns the child elements of an XML text into the list of videos to open. eConfType serves both
// as the message type and, through SyncVideoList, as the choice of sub-message. A root without
// child elements gives an empty list with the OPEN operation still set.
ConfBuildStatus ConfCmdSerializer::BuildSyncOpenVideoTransMsg(std::int32_t eConfType,
                                                              const std::string& szVideosXml,
                                                              std::int64_t nGroupID, std::string& out) {
  // The type is checked before the text is parsed, so a call with both an unknown type and bad XML
  // reports kUnknownValue.
  if (!ECONFMSGTYPE_IsValid(eConfType)) return Refuse(ConfBuildStatus::kUnknownValue, out);
  const std::unique_ptr<judo::Element> videos = ParseRoot(szVideosXml);
  if (!videos) return Refuse(ConfBuildStatus::kMalformedXml, out);
  MConfTransMessage message = TransMessage(static_cast<ECONFMSGTYPE>(eConfType), nGroupID);
  auto* list = SyncVideoList(message, ESYNCVIDEOOPER_OPEN);
  for (const judo::Node* node : *videos) {
    // Text between the elements, such as line breaks, also shows up as nodes. Skipping those is
    // what makes the static_cast below valid. The element's name is not looked at, and deeper
    // levels are not visited: a root with two child elements and a line break between them gives
    // two entries.
    if (node->GetKind() != judo::Node::KindElement) continue;
    const auto& video = static_cast<const judo::Element&>(*node);
    MOpenVideoMessage* open = list->Add();
    open->set_ndstuserid(StringToInt64(video.GetAttrib("DstUserID")));
    open->set_sdstmediaid(video.GetAttrib("DstDeviceID"));
    open->set_sposxml(video.GetAttrib("Pos"));
  }
  return Finish(message, out);
}

// Cancels one video, found by user and device id. A position is not needed, so sposxml stays
// unset.
ConfBuildStatus ConfCmdSerializer::BuildSyncCancelVideoTransMsg(std::int32_t eConfType, std::int64_t nGroupID,
                                                                std::int64_t nDstUserID,
                                                                const std::string& sDevID, std::string& out) {
  if (!ECONFMSGTYPE_IsValid(eConfType)) return Refuse(ConfBuildStatus::kUnknownValue, out);
  MConfTransMessage message = TransMessage(static_cast<ECONFMSGTYPE>(eConfType), nGroupID);
  // SyncVideoList sets the operation and returns the list, and Add appends the one entry that is
  // filled below.
  MOpenVideoMessage* cancel = SyncVideoList(message, ESYNCVIDEOOPER_CANCEL)->Add();
  cancel->set_ndstuserid(nDstUserID);
  cancel->set_sdstmediaid(sDevID);
  return Finish(message, out);
}

// The type is fixed here, so SyncVideoList takes its general branch and not the one for mobiles,
// and there is no raw number to refuse. sPosXml is passed on as text, just as the Pos attribute is
// in BuildSyncOpenVideoTransMsg.
void ConfCmdSerializer::BuildSyncVideoPosTransMsg(std::int64_t nGroupID, std::int64_t nDstUserID,
                                                  const std::string& sDevID, const std::string& sPosXml,
                                                  std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_NOTIFYSYNCVIDEO, nGroupID);
  MOpenVideoMessage* change = SyncVideoList(message, ESYNCVIDEOOPER_CHANGE)->Add();
  change->set_ndstuserid(nDstUserID);
  change->set_sdstmediaid(sDevID);
  change->set_sposxml(sPosXml);
  FinishWhole(message, out);
}

// Describes a new video mixer together with the address it uses. The layout and the address type
// are enumerations and are checked; the sizes, frame value and port are passed on as given.
ConfBuildStatus ConfCmdSerializer::BuildCreateMixerTransMsg(
    const std::string& sMediaID, std::int32_t nServerID, std::int32_t eVideoMixerLayout, std::int32_t nWidth,
    std::int32_t nHeight, std::int32_t nFrame, const std::string& sIp, std::int32_t nPort,
    std::int32_t eIpType, std::int64_t nGroupID, std::string& out) {
  // Either value being unknown refuses the message. The layout is handed to FillCreateMixer as a
  // raw number, so it has to be checked before that call.
  if (!EVIDEOMIXERLAYOUT_IsValid(eVideoMixerLayout) || !EIPTYPE_IsValid(eIpType))
    return Refuse(ConfBuildStatus::kUnknownValue, out);
  MConfTransMessage message = TransMessage(CONFMSGTYPE_NOTIFYVIDEOMIXER, nGroupID);
  MVideoMixerMessage* mixer = message.mutable_mvideomixermsg();
  mixer->set_emgropertype(EMGROPERTYPE_CREATE);
  MCreateVideoMixerMessage* create = mixer->mutable_mcreatevideomixermsg();
  FillCreateMixer(*create, sMediaID, nServerID, eVideoMixerLayout, nWidth, nHeight, nFrame);
  // The address is filled here because FillCreateMixer is not given it.
  create->mutable_mipaddrmsg()->set_sip(sIp);
  create->mutable_mipaddrmsg()->set_nport(nPort);
  create->mutable_mipaddrmsg()->set_eiptype(static_cast<EIPTYPE>(eIpType));
  return Finish(message, out);
}

// The media id alone identifies the mixer to be removed.
void ConfCmdSerializer::BuildDestroyMixerTransMsg(const std::string& sMediaID, std::int64_t nGroupID,
                                                  std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_NOTIFYVIDEOMIXER, nGroupID);
  message.mutable_mvideomixermsg()->set_emgropertype(EMGROPERTYPE_DESTROY);
  message.mutable_mvideomixermsg()->mutable_mdestroyvideomixermsg()->set_smediaid(sMediaID);
  FinishWhole(message, out);
}

// Puts one device into an existing mixer. sMediaID names the mixer, while the user and device id
// sit in a nested video message. nPos belongs to the mixer entry, not to that nested message.
void ConfCmdSerializer::BuildAddMixerDevTransMsg(const std::string& sMediaID, std::int64_t nGroupID,
                                                 std::int64_t nDstUserID, const std::string& sDevID,
                                                 std::int32_t nPos, std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_NOTIFYVIDEOMIXER, nGroupID);
  message.mutable_mvideomixermsg()->set_emgropertype(EMGROPERTYPE_ADD);
  MAddVideoMixerDevMessage* add = message.mutable_mvideomixermsg()->mutable_maddvideomixerdevmsg();
  add->set_smediaid(sMediaID);
  add->set_npos(nPos);
  add->mutable_mopenvideomsg()->set_ndstuserid(nDstUserID);
  add->mutable_mopenvideomsg()->set_sdstmediaid(sDevID);
  FinishWhole(message, out);
}

// Names the mixer and the device in the same way as BuildAddMixerDevTransMsg, but sends bNotify in
// place of a position.
void ConfCmdSerializer::BuildDelMixerDevTransMsg(const std::string& sMediaID, std::int64_t nGroupID,
                                                 std::int64_t nDstUserID, const std::string& sDevID,
                                                 bool bNotify, std::string& out) {
  MConfTransMessage message = TransMessage(CONFMSGTYPE_NOTIFYVIDEOMIXER, nGroupID);
  message.mutable_mvideomixermsg()->set_emgropertype(EMGROPERTYPE_DEL);
  MDelVideoMixerDevMessage* del = message.mutable_mvideomixermsg()->mutable_mdelvideomixerdevmsg();
  del->set_smediaid(sMediaID);
  del->set_bnotify(bNotify);
  del->mutable_mopenvideomsg()->set_ndstuserid(nDstUserID);
  del->mutable_mopenvideomsg()->set_sdstmediaid(sDevID);
  FinishWhole(message, out);
}

// Sends the picture size and rates as attributes of a small XML text, and works out the owning
// user from the device id, so callers do not pass a user id.
void ConfCmdSerializer::BuildVideoSettingTransMsg(const std::string& sDevID, std::int64_t nGroupID,
                                                  std::int32_t nWidth, std::int32_t nHeight,
                                                  std::int32_t nFrameRate, std::int32_t nBitRate,
                                                  std::string& out) {
  const std::size_t colon = sDevID.find(':');
  // The owner is the number before the first colon: "1001:2" gives 1001. An id without a colon
  // gives owner 0. The full id is still sent in sdevid.
  const std::int64_t owner = colon == std::string::npos ? 0 : StringToInt64(sDevID.substr(0, colon));
  judo::Element setting("xml");
  // Building the text through the element keeps quoting and layout in one place. A width of 1280,
  // for example, becomes the attribute w with the value 1280.
  setting.PutAttrib("w", IntToString(nWidth));
  setting.PutAttrib("h", IntToString(nHeight));
  setting.PutAttrib("fps", IntToString(nFrameRate));
  setting.PutAttrib("bps", IntToString(nBitRate));
  MConfTransMessage message = TransMessage(CONFMSGTYPE_VIDEOSETTING, nGroupID);
  message.mutable_mvideosettingmsg()->set_nuserid(owner);
  message.mutable_mvideosettingmsg()->set_sdevid(sDevID);
  message.mutable_mvideosettingmsg()->set_sptzxml(setting.ToString());
  FinishWhole(message, out);
}

// Like BuildMuteTransMsg, this consists of the type and the group id only.
void ConfCmdSerializer::BuildNotifyAllTransMsg(std::int64_t nGroupID, std::string& out) {
  FinishWhole(TransMessage(CONFMSGTYPE_NOTIFYALLMESSAGE, nGroupID), out);
}

// One method covers the operations of EMGROPERTYPE: the caller picks the operation, whereas the
// vote and mixer builders fix it themselves.
ConfBuildStatus ConfCmdSerializer::BuildScreenCapTransMsg(const std::string& sMediaID, std::int64_t nGroupID,
                                                          std::int64_t nUserID, std::int32_t eMgrOperType,
                                                          std::string& out) {
  // Checks only that the number belongs to the enumeration, not that the operation makes sense for
  // a screen capture.
  if (!EMGROPERTYPE_IsValid(eMgrOperType)) return Refuse(ConfBuildStatus::kUnknownValue, out);
  MConfTransMessage message = TransMessage(CONFMSGTYPE_SCREENCAP, nGroupID);
  message.mutable_mscreencapmsg()->set_emgropertype(static_cast<EMGROPERTYPE>(eMgrOperType));
  message.mutable_mscreencapmsg()->set_nuserid(nUserID);
  message.mutable_mscreencapmsg()->set_smediaid(sMediaID);
  return Finish(message, out);
}
