// The IM module's requests to the server and its channel messages.

#include "UserCmdSerializer.h"

#include <optional>
#include <utility>

#include "ProtoUtil.h"
#include "palvo/Log.h"
#include "util/RequestBuilders.h"
#include "util/Utility.h"
#include "xml/Element.h"

namespace {

// A user record that leaves the process towards other users keeps no secret.
void DropPasswords(MUserBaseMessage& user) {
  // The record can hold a password in two places, its own field and the SIP part. The has_ check
  // matters because mutable_ would create an empty SIP part in a record that had none.
  user.clear_spassword();
  if (user.has_musersipmsg()) user.mutable_musersipmsg()->clear_spwd();
}

// Sets the database message type and the member operation together. The returned pointer points
// into request and is valid only as long as request lives. The caller then fills the sub-message
// that belongs to the operation, and the two must be changed together.
MGetGroupMemberMessage* StartMembers(MDBMediaMessage& request, EGETGROUPMEMBEROPERTYPE operation) {
  request.set_edbmessagetype(EDBMSGTYPE_GETGROUPMEMBER);
  MGetGroupMemberMessage* members = request.mutable_mgroupmembermsg();
  members->set_egetgroupmemberopertype(operation);
  return members;
}

// Common start of the create, destroy, modify and move requests for friend groups. Which of the
// name, group id and moved user id get filled depends on the operation, and that is left to the
// caller.
MManagerGroupMessage* StartManageGroups(MDBMediaMessage& request, EMGROPERTYPE operation) {
  request.set_edbmessagetype(EDBMSGTYPE_MANAGERGROUPS);
  MManagerGroupMessage* manage = request.mutable_mmanagergroupmsg();
  manage->set_emgropertype(operation);
  return manage;
}

// type says whether the record is read or written, and find says which part of it is meant: the
// callers pair BASE with muserbasemsg and COMMENT with mmodifycommentmsg.
MFriendDescMessage* StartFriendDesc(MDBMediaMessage& request, EDESCMESSAGETYPE type,
                                    EDESCMESSAGEFINDTYPE find) {
  request.set_edbmessagetype(EDBMSGTYPE_FRIENDDESC);
  MFriendDescMessage* desc = request.mutable_mfrienddescmsg();
  desc->set_edescmsgtype(type);
  desc->set_edescmessagefindtype(find);
  return desc;
}

// Used by the requests that build their content field by field. BuildManagerFriendsCopy does
// without it, because the message it copies brings its own operation.
MManagerFriendsMessage* StartManageFriends(MDBMediaMessage& request, EMGROPERTYPE operation) {
  request.set_edbmessagetype(EDBMSGTYPE_MANAGERFRIENDS);
  MManagerFriendsMessage* manage = request.mutable_mmanagerfriendsmsg();
  manage->set_emgropertype(operation);
  return manage;
}

// A phone-friend request is nested one level deeper than the others: the phone operation type
// selects the friend part, which has an operation of its own. The nuserid set here is the owner of
// the list; the entry's id belongs in the MPhoneMessage below it.
MPhoneFriendMessage* StartPhoneFriend(MDBMediaMessage& request, EMGROPERTYPE operation, int64_t ownId) {
  request.set_edbmessagetype(EDBMSGTYPE_PHONE);
  MPhoneOperMessage* phone = request.mutable_mphoneopermsg();
  phone->set_ephoneopertype(EPHONEOPERTYPE_FRIEND);
  MPhoneFriendMessage* phoneFriend = phone->mutable_mphonefriendmsg();
  phoneFriend->set_emgropertype(operation);
  phoneFriend->set_nuserid(ownId);
  return phoneFriend;
}

// Shared by the offline-file request and notice, so that both describe a file with the same four
// fields. The uploader is not among them; BuildOfflineFileNotice adds it.
void FillFileDesc(MFileDescMessage& file, const std::string& fileId, const std::string& fileName,
                  int64_t fileSize, const std::string& url) {
  file.set_sfileid(fileId);
  file.set_sfilename(fileName);
  file.set_nfilesize(fileSize);
  file.set_sdownurl(url);
}

// Envelopes need the business type as well as the message type; fixing BT_IM here keeps the
// callers from having to repeat it.
QuarvMessage ImEnvelope(EMESSAGETYPE type) { return palvo::proto::MakeEnvelope(type, BT_IM); }

}  // namespace

// Reads one XML element whose attributes hold the entry. If the text does not parse, phone stays
// untouched and the result is false. The entry's own id is not read from the text: an update sets
// it afterwards, a creation leaves it unset.
bool CUserCmdSerializer::ReadPhoneText(const std::string& text, MPhoneMessage& phone) {
  std::unique_ptr<judo::Element> root = ParseText(text, "phone-friend text");
  if (!root) return false;
  phone.set_stel(root->GetAttrib("telephone"));
  phone.set_smobile(root->GetAttrib("mobilephone"));
  phone.set_snickname(root->GetAttrib("username"));
  phone.set_ngroupid(StringToInt64(root->GetAttrib("groupid")));
  return true;
}

// ---- Database requests ----

void CUserCmdSerializer::BuildOfflineNotifyRequest(std::string& out) {
  // The message type is the whole request; no sub-message goes with it.
  MDBMediaMessage request;
  request.set_edbmessagetype(EDBMSGTYPE_OFFLINENOTIFY);
  SerializeComplete(request, out);
}

// Apart from the type, the domain id is the only content, and it is passed on unchecked.
void CUserCmdSerializer::BuildRefreshOtherServerRequest(int32_t domainId, std::string& out) {
  MDBMediaMessage request;
  request.set_edbmessagetype(EDBMSGTYPE_REFRESHOTHERSERVER);
  request.mutable_mrefrehotherserver()->set_ndomainid(domainId);
  SerializeComplete(request, out);
}

// Carries the END operation alone; unlike the four requests below it names no group, so it cannot
// say which member query it refers to.
void CUserCmdSerializer::BuildGroupMemberEndRequest(std::string& out) {
  MDBMediaMessage request;
  StartMembers(request, EGETGROUPMEMBEROPERTYPE_END);
  SerializeComplete(request, out);
}

// The only member request that needs two ids: a public group is named by its organisation together
// with its group id, the other kinds by the group id alone.
void CUserCmdSerializer::BuildPubGroupMembersRequest(int64_t orgId, int64_t groupId, std::string& out) {
  MDBMediaMessage request;
  MGetPubGroupMemberMessage* pub =
      StartMembers(request, EGETGROUPMEMBEROPERTYPE_PUBGROUP)->mutable_mgetpubgroupmembermsg();
  pub->set_norgid(orgId);
  pub->set_ngroupid(groupId);
  SerializeComplete(request, out);
}

// The group id is a plain number, so the FRIENDS operation and its matching sub-message are all
// that mark it as a friend group.
void CUserCmdSerializer::BuildFriendGroupMembersRequest(int64_t groupId, std::string& out) {
  MDBMediaMessage request;
  StartMembers(request, EGETGROUPMEMBEROPERTYPE_FRIENDS)
      ->mutable_mgetfriendsgroupmembermsg()
      ->set_ngroupid(groupId);
  SerializeComplete(request, out);
}

// Same shape as the friend group request, but with the CROWD operation and sub-message. A groupId
// of another kind would be sent without complaint, so the caller has to pick the right method.
void CUserCmdSerializer::BuildCrowdMembersRequest(int64_t groupId, std::string& out) {
  MDBMediaMessage request;
  StartMembers(request, EGETGROUPMEMBEROPERTYPE_CROWD)
      ->mutable_mgetcrowdgroupmembermsg()
      ->set_ngroupid(groupId);
  SerializeComplete(request, out);
}

// Differs from the crowd request in the operation and the sub-message type only; a new kind of
// group needs both.
void CUserCmdSerializer::BuildDiscussionMembersRequest(int64_t groupId, std::string& out) {
  MDBMediaMessage request;
  StartMembers(request, EGETGROUPMEMBEROPERTYPE_DISCUSSION)
      ->mutable_mgetdiscussiongroupmembermsg()
      ->set_ngroupid(groupId);
  SerializeComplete(request, out);
}

bool CUserCmdSerializer::BuildGroupListRequest(int32_t groupType, std::string& out) {
  // groupType comes in as a plain integer and is cast to the enum below. Generated enum setters
  // expect a declared value, so others are refused first, and out is left as it was.
  if (!EGROUPTYPE_IsValid(groupType)) {
    PALVO_LOG_ERROR("group list request refused: unknown group type %d", groupType);
    return false;
  }
  MDBMediaMessage request;
  request.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  MGroupOperMessage* oper = request.mutable_mgroupopermsg();
  oper->set_egroupopertype(EGROUPOPERTYPE_GET);
  oper->set_egrouptype(static_cast<EGROUPTYPE>(groupType));
  MGetGroupMessage* get = oper->mutable_mgetgroupmsg();
  get->set_egetgrouptype(EGETGROUPTYPE_LIST);
  // The call is made for its side effect: it creates the empty list part, which then counts as
  // present and is serialized although it has no fields set.
  get->mutable_mgetgrouplistmsg();
  return SerializeComplete(request, out);
}

// Paging is the caller's job: firstIndex and count are sent as given, so each further page needs a
// new request with a higher firstIndex.
void CUserCmdSerializer::BuildSearchMemberRequest(const std::string& keyword, int32_t firstIndex,
                                                  int32_t count, std::string& out) {
  MDBMediaMessage request;
  request.set_edbmessagetype(EDBMSGTYPE_SEARCHMEMBER);
  MSearchMemberMessage* search = request.mutable_msearchmembermsg();
  search->set_sunsharpname(keyword);
  search->set_nstartnum(firstIndex);
  search->set_nsearchnum(count);
  SerializeComplete(request, out);
}

// Only the name is sent, since a new group has no id yet that could be given here.
void CUserCmdSerializer::BuildCreateFriendGroupRequest(const std::string& name, std::string& out) {
  MDBMediaMessage request;
  StartManageGroups(request, EMGROPERTYPE_CREATE)->set_sgroupname(name);
  SerializeComplete(request, out);
}

// The id alone identifies the group; what becomes of its members is not stated in the request.
void CUserCmdSerializer::BuildDestroyFriendGroupRequest(int64_t groupId, std::string& out) {
  MDBMediaMessage request;
  StartManageGroups(request, EMGROPERTYPE_DESTROY)->set_ngroupid(groupId);
  SerializeComplete(request, out);
}

// The id selects the group and the name is the new value, so this is the one group request that
// sets both.
void CUserCmdSerializer::BuildModifyFriendGroupRequest(int64_t groupId, const std::string& name,
                                                       std::string& out) {
  MDBMediaMessage request;
  MManagerGroupMessage* manage = StartManageGroups(request, EMGROPERTYPE_MODIFY);
  manage->set_ngroupid(groupId);
  manage->set_sgroupname(name);
  SerializeComplete(request, out);
}

// ngroupid is the group the friend moves to. The group the friend leaves is not part of the
// request.
void CUserCmdSerializer::BuildMoveFriendRequest(int64_t userId, int64_t groupId, std::string& out) {
  MDBMediaMessage request;
  MManagerGroupMessage* manage = StartManageGroups(request, EMGROPERTYPE_MOVE);
  manage->set_nmoveuserid(userId);
  manage->set_ngroupid(groupId);
  SerializeComplete(request, out);
}

// The user record serves as a search key here: only nuserid is set, and the other fields stay
// absent.
void CUserCmdSerializer::BuildGetBaseInfoRequest(int64_t userId, std::string& out) {
  MDBMediaMessage request;
  StartFriendDesc(request, EDESCMESSAGETYPE_TYPE_GET, EDESCMESSAGEFINDTYPE_BASE)
      ->mutable_muserbasemsg()
      ->set_nuserid(userId);
  SerializeComplete(request, out);
}

// The record is copied whole, with whatever fields the caller has set. DropPasswords is not
// applied, as it is meant for records that go to other users and this is a database request.
void CUserCmdSerializer::BuildSetBaseInfoRequest(const MUserBaseMessage& user, std::string& out) {
  MDBMediaMessage request;
  *StartFriendDesc(request, EDESCMESSAGETYPE_TYPE_SET, EDESCMESSAGEFINDTYPE_BASE)->mutable_muserbasemsg() =
      user;
  SerializeComplete(request, out);
}

// The source is the user who keeps the comment and the destination is the friend it is about.
// Swapping the two ids would describe the opposite comment.
void CUserCmdSerializer::BuildSetCommentRequest(int64_t ownId, int64_t friendId, const std::string& comment,
                                                std::string& out) {
  MDBMediaMessage request;
  MModifyCommentMessage* modify =
      StartFriendDesc(request, EDESCMESSAGETYPE_TYPE_SET, EDESCMESSAGEFINDTYPE_COMMENT)
          ->mutable_mmodifycommentmsg();
  modify->set_nsrcuserid(ownId);
  modify->set_ndstuserid(friendId);
  modify->set_scomment(comment);
  SerializeComplete(request, out);
}

// Both sides are given by id only, while BuildFriendInviteEnvelope carries the inviter's whole
// record. groupId and memo belong to the inviter's side; reason is the text of the invitation
// itself.
void CUserCmdSerializer::BuildFriendInviteRequest(int64_t ownId, int64_t groupId, int64_t inviteeId,
                                                  const std::string& reason, const std::string& memo,
                                                  std::string& out) {
  MDBMediaMessage request;
  MManagerFriendsMessage* manage = StartManageFriends(request, EMGROPERTYPE_ADD);
  manage->mutable_msrcuserbasemsg()->set_nuserid(ownId);
  manage->set_nsrcgroupid(groupId);
  manage->mutable_mdstuserbasemsg()->set_nuserid(inviteeId);
  manage->set_saddinfo(reason);
  manage->set_ssrccomment(memo);
  SerializeComplete(request, out);
}

// The sides stay as in the invitation and are not swapped, although the answer comes from the
// invitee. If user 7 invites user 9, the answer still has 7 as source and 9 as destination, and
// groupId and memo fill the destination's fields.
void CUserCmdSerializer::BuildFriendInviteAnswer(const MManagerFriendsMessage& invitation, int64_t groupId,
                                                 bool result, const std::string& memo,
                                                 const std::optional<std::string>& reason, std::string& out) {
  MDBMediaMessage request;
  MManagerFriendsMessage* manage = StartManageFriends(request, EMGROPERTYPE_ADD);
  manage->mutable_msrcuserbasemsg()->set_nuserid(invitation.msrcuserbasemsg().nuserid());
  // Optional fields are copied only if the invitation had them, so that an absent field stays
  // absent instead of turning into a present default value.
  if (invitation.has_nsrcgroupid()) manage->set_nsrcgroupid(invitation.nsrcgroupid());
  if (invitation.has_ssrccomment()) manage->set_ssrccomment(invitation.ssrccomment());
  MUserBaseMessage* dst = manage->mutable_mdstuserbasemsg();
  dst->set_nuserid(invitation.mdstuserbasemsg().nuserid());
  if (invitation.mdstuserbasemsg().has_eauthtype())
    dst->set_eauthtype(invitation.mdstuserbasemsg().eauthtype());
  manage->set_ndstgroupid(groupId);
  manage->set_binviteresult(result);
  manage->set_sdstcomment(memo);
  // Without a reason the field stays unset, and the invitation's own text is not carried over; an
  // empty but given reason is sent as a present, empty field.
  if (reason) manage->set_saddinfo(*reason);
  SerializeComplete(request, out);
}

// Needs no group: the pair of user ids describes the friendship to be removed.
void CUserCmdSerializer::BuildDeleteFriendRequest(int64_t ownId, int64_t friendId, std::string& out) {
  MDBMediaMessage request;
  MManagerFriendsMessage* manage = StartManageFriends(request, EMGROPERTYPE_DEL);
  manage->mutable_msrcuserbasemsg()->set_nuserid(ownId);
  manage->mutable_mdstuserbasemsg()->set_nuserid(friendId);
  SerializeComplete(request, out);
}

// The message goes in as it is, its operation type included, so the caller must have set that. The
// result of the serialization is passed on.
bool CUserCmdSerializer::BuildManagerFriendsCopy(const MManagerFriendsMessage& message, std::string& out) {
  MDBMediaMessage request;
  request.set_edbmessagetype(EDBMSGTYPE_MANAGERFRIENDS);
  *request.mutable_mmanagerfriendsmsg() = message;
  return SerializeComplete(request, out);
}

// Names the receiver only. Sender and uploader appear in BuildOfflineFileNotice, not in this
// request.
void CUserCmdSerializer::BuildOfflineFileRequest(int64_t peerId, const std::string& fileId,
                                                 const std::string& fileName, int64_t fileSize,
                                                 const std::string& url, std::string& out) {
  MDBMediaMessage request;
  request.set_edbmessagetype(EDBMSGTYPE_OFFLINEFILE);
  MOffLineFileMessage* file = request.mutable_mofflinefilemsg();
  file->set_ndstuserid(peerId);
  FillFileDesc(*file->mutable_mfiledescmsg(), fileId, fileName, fileSize, url);
  SerializeComplete(request, out);
}

// Two ids of the same type are passed side by side: phoneFriendId is the entry to remove and ownId
// the user whose list it is in.
void CUserCmdSerializer::BuildDestroyPhoneFriendRequest(int64_t phoneFriendId, int64_t ownId,
                                                        std::string& out) {
  MDBMediaMessage request;
  StartPhoneFriend(request, EMGROPERTYPE_DESTROY, ownId)->mutable_mphonemsg()->set_nuserid(phoneFriendId);
  SerializeComplete(request, out);
}

bool CUserCmdSerializer::BuildUpdatePhoneFriendRequest(int64_t phoneFriendId, int64_t ownId,
                                                       const std::string& phoneText, std::string& out) {
  MPhoneMessage phone;
  // The text is parsed before anything is built, so bad text leaves out unchanged.
  if (!ReadPhoneText(phoneText, phone)) return false;
  // The text does not supply the entry's id, so it is added here. This has to happen before phone
  // is moved into the request below.
  phone.set_nuserid(phoneFriendId);
  MDBMediaMessage request;
  *StartPhoneFriend(request, EMGROPERTYPE_UPDATE, ownId)->mutable_mphonemsg() = std::move(phone);
  return SerializeComplete(request, out);
}

// Works like the update, except that no entry id is set, because the entry does not exist yet. A
// false result means that the text did not parse or that the serialization failed.
bool CUserCmdSerializer::BuildCreatePhoneFriendRequest(int64_t ownId, const std::string& phoneText,
                                                       std::string& out) {
  MPhoneMessage phone;
  if (!ReadPhoneText(phoneText, phone)) return false;
  MDBMediaMessage request;
  *StartPhoneFriend(request, EMGROPERTYPE_CREATE, ownId)->mutable_mphonemsg() = std::move(phone);
  return SerializeComplete(request, out);
}

// ---- Envelopes ----

void CUserCmdSerializer::BuildDeleteFriendEnvelope(int64_t ownId, int64_t friendId, int32_t friendServerId,
                                                   std::string& out) {
  // Carries the same operation and user ids as BuildDeleteFriendRequest, wrapped in an IM envelope
  // instead of a database request.
  QuarvMessage envelope = ImEnvelope(EMESSAGETYPE_MANAGERFRIENDS);
  MManagerFriendsMessage* manage = envelope.mutable_mmanagerfriendsmsg();
  manage->set_emgropertype(EMGROPERTYPE_DEL);
  manage->mutable_msrcuserbasemsg()->set_nuserid(ownId);
  MUserBaseMessage* dst = manage->mutable_mdstuserbasemsg();
  dst->set_nuserid(friendId);
  // The envelope also names the friend's server, which the database request does without.
  dst->set_nserverid(friendServerId);
  SerializeComplete(envelope, out);
}

void CUserCmdSerializer::BuildFriendInviteEnvelope(const MUserBaseMessage& inviter, int64_t groupId,
                                                   int64_t inviteeId, EAUTHTYPE inviteeAuthType,
                                                   const std::string& reason, const std::string& memo,
                                                   std::string& out) {
  QuarvMessage envelope = ImEnvelope(EMESSAGETYPE_MANAGERFRIENDS);
  MManagerFriendsMessage* manage = envelope.mutable_mmanagerfriendsmsg();
  manage->set_emgropertype(EMGROPERTYPE_ADD);
  *manage->mutable_msrcuserbasemsg() = inviter;
  // The inviter's record has just been copied whole, so the passwords are removed from the copy.
  // Assigning the record again after this step would bring them back.
  DropPasswords(*manage->mutable_msrcuserbasemsg());
  manage->set_nsrcgroupid(groupId);
  MUserBaseMessage* dst = manage->mutable_mdstuserbasemsg();
  // BuildFriendInviteAnswer copies this value into the answer when it is present, so it makes the
  // round trip to the invitee and back.
  dst->set_eauthtype(inviteeAuthType);
  dst->set_nuserid(inviteeId);
  manage->set_saddinfo(reason);
  manage->set_ssrccomment(memo);
  SerializeComplete(envelope, out);
}

// ---- IM channel messages ----

void CUserCmdSerializer::BuildIMHeartBeat(std::string& out) {
  // Only the flag is set. eimtype stays absent and would read as its default, so a reader has to
  // look at bheartbeat first.
  MIMTransMessage message;
  message.set_bheartbeat(true);
  SerializeComplete(message, out);
}

bool CUserCmdSerializer::BuildStatusNotice(int64_t ownId, int32_t serverId, int32_t status,
                                           const std::string& statusText, int32_t ueType, std::string& out) {
  // ueType is the only argument that becomes an enum, so it is the only one checked; status is
  // sent as the plain number given. On refusal out keeps its old content.
  if (!EUETYPE_IsValid(ueType)) {
    PALVO_LOG_ERROR("status notice refused: unknown UE type %d", ueType);
    return false;
  }
  MIMTransMessage message;
  message.set_eimtype(IMDATATYPE_STATUS);
  message.set_nuserid(ownId);
  // User and server id are set on the outer message; the status part below holds only the status
  // number and its text.
  message.set_nserverid(serverId);
  MIMStatusDesc* desc = message.mutable_mimstatusdesc();
  desc->set_nstatus(status);
  desc->set_sstatusdesc(statusText);
  message.set_euetype(static_cast<EUETYPE>(ueType));
  return SerializeComplete(message, out);
}

// ownId marks the sender on the outer message and is independent of the id inside user. As in the
// invitation envelope, the passwords are dropped from the copy and the caller's record is not
// changed.
void CUserCmdSerializer::BuildBaseInfoNotice(int64_t ownId, const MUserBaseMessage& user, std::string& out) {
  MIMTransMessage message;
  message.set_eimtype(IMDATATYPE_BASEINFO);
  message.set_nuserid(ownId);
  *message.mutable_muserbasemsg() = user;
  DropPasswords(*message.mutable_muserbasemsg());
  SerializeComplete(message, out);
}

void CUserCmdSerializer::BuildVideoDevicesNotice(int64_t ownId, const std::string& devices,
                                                 std::string& out) {
  // The device text is passed on without being parsed, so its format is a matter between the
  // sending and the receiving side.
  MIMTransMessage message;
  message.set_eimtype(IMDATATYPE_USERVIDEO);
  message.set_nuserid(ownId);
  message.set_svideodesc(devices);
  SerializeComplete(message, out);
}

void CUserCmdSerializer::BuildAvatarNotice(int64_t ownId, const std::string& name,
                                           const std::string& location, bool systemAvatar, std::string& out) {
  // Only the avatar's name, location and origin flag travel; no image data is part of the notice.
  MIMTransMessage message;
  message.set_eimtype(IMDATATYPE_CHANGEAVATAR);
  message.set_nuserid(ownId);
  MAvatarDescMessage* avatar = message.mutable_mavatardescmsg();
  avatar->set_savatarname(name);
  avatar->set_savatarlocation(location);
  avatar->set_bsystemavatar(systemAvatar);
  SerializeComplete(message, out);
}

void CUserCmdSerializer::BuildOfflineFileNotice(int64_t srcUserId, int64_t dstUserId,
                                                const std::string& fileId, const std::string& fileName,
                                                int64_t fileSize, const std::string& url,
                                                MOffLineFileMessage& filled, std::string& out) {
  // The sender's id goes in three places: the outer message, the file part as source, and the file
  // description as uploader. They start out equal, but an answer swaps the first two and keeps the
  // uploader.
  MIMTransMessage message;
  message.set_eimtype(IMDATATYPE_NOTIFYFILE);
  message.set_nuserid(srcUserId);
  MOffLineFileMessage* file = message.mutable_mofflinefilemsg();
  file->set_nsrcuserid(srcUserId);
  file->set_ndstuserid(dstUserId);
  file->set_eofflinefileoper(EOFFLINEFILEOPER_REQUEST);
  MFileDescMessage* desc = file->mutable_mfiledescmsg();
  FillFileDesc(*desc, fileId, fileName, fileSize, url);
  desc->set_nuploaduserid(srcUserId);
  // Hands the caller the file part just as it is sent. It must come after the last setter, or
  // filled would lack fields that the receiver gets.
  filled = *file;
  SerializeComplete(message, out);
}

void CUserCmdSerializer::BuildOfflineFileAnswer(const MOffLineFileMessage& request, std::string& out) {
  MIMTransMessage message;
  message.set_eimtype(IMDATATYPE_NOTIFYFILE);
  MOffLineFileMessage* file = message.mutable_mofflinefilemsg();
  *file = request;
  // The copy above also brought the request's operation and direction, so these lines have to
  // follow it.
  file->set_eofflinefileoper(EOFFLINEFILEOPER_RESPONSE);
  // The ids are read from request, not from the copy. With source 7 and destination 9, the answer
  // gets source 9 and destination 7; reading them back from the copy would give 9 twice.
  file->set_nsrcuserid(request.ndstuserid());
  file->set_ndstuserid(request.nsrcuserid());
  // The one who answers is the receiver of the request, so the outer sender id matches the new
  // source.
  message.set_nuserid(request.ndstuserid());
  SerializeComplete(message, out);
}

void CUserCmdSerializer::BuildScreenCapNotice(const std::string& mediaId, const std::string& screenCapId,
                                              int64_t ownId, int64_t viewerId, std::string& out) {
  // The viewer is named on the outer message, since the sharing part identifies the session by
  // media id and holds no user ids.
  MIMTransMessage message;
  message.set_eimtype(IMDATATYPE_APPSHARE);
  message.set_nuserid(ownId);
  MIMAppShareMessage* share = message.mutable_mimappsharemessage();
  share->set_eimappsharetype(EIMAPPSHARETYPE_NOTIFYSCREENCAP);
  share->set_smediaid(mediaId);
  share->set_sscreencapid(screenCapId);
  message.set_ndstuserid(viewerId);
  SerializeComplete(message, out);
}

bool CUserCmdSerializer::BuildAppSharePermission(const std::string& mediaId, int64_t ownId, int64_t peerId,
                                                 int32_t operType, int32_t permissionType,
                                                 int32_t permissionStatus, std::string& out) {
  // All three integers are cast to enums further down, so one unknown value refuses the whole
  // message. The log line shows all three, as the check does not tell which one failed.
  if (!EDATAOPERTYPE_IsValid(operType) || !EDATAPERMISSIONTYPE_IsValid(permissionType) ||
      !EDATAPERMISSIONSTATUS_IsValid(permissionStatus)) {
    PALVO_LOG_ERROR("sharing permission refused: unknown value (%d, %d, %d)", operType, permissionType,
                    permissionStatus);
    return false;
  }
  MIMTransMessage message;
  message.set_eimtype(IMDATATYPE_APPSHARE);
  message.set_nuserid(ownId);
  MIMAppShareMessage* share = message.mutable_mimappsharemessage();
  share->set_eimappsharetype(EIMAPPSHARETYPE_PERMISSION);
  share->set_smediaid(mediaId);
  MDataPermissionOperMessage* permission = share->mutable_mdatapermissionopermsg();
  permission->set_edataopertype(static_cast<EDATAOPERTYPE>(operType));
  permission->set_edatapermissiontype(static_cast<EDATAPERMISSIONTYPE>(permissionType));
  permission->set_edatapermissionstatus(static_cast<EDATAPERMISSIONSTATUS>(permissionStatus));
  // The receiver of the permission is set on the outer message, as in BuildScreenCapNotice.
  message.set_ndstuserid(peerId);
  return SerializeComplete(message, out);
}

void CUserCmdSerializer::BuildWebManagerHeartBeat(std::string& out) {
  // The web manager channel has its own message type, so these bytes are built apart from
  // BuildIMHeartBeat even though the flag has the same name.
  MWebManagerTransMessage message;
  message.set_bheartbeat(true);
  SerializeComplete(message, out);
}

// ---- Peer-to-peer helpers ----

void CUserCmdSerializer::SetUserMediaAddresses(MUserMediaMessage& media, const std::string& firstIp,
                                               int32_t firstPort, const std::string& secondIp,
                                               int32_t secondPort) {
  // No first address means no answer, and media stays untouched; this is where WriteOwnAddresses
  // ends up when its buffers remain empty. The second address is optional. Mind the order: the
  // first one becomes the router address, the second one the local address.
  if (firstIp.empty()) return;
  if (!secondIp.empty()) {
    MIpAddrMessage* local = media.mutable_mlocalipaddrmsg();
    local->set_sip(secondIp);
    local->set_nport(secondPort);
    local->set_eiptype(EIPTYPE_UDX);
  }
  MIpAddrMessage* router = media.mutable_mrouteripaddrmsg();
  router->set_sip(firstIp);
  router->set_nport(firstPort);
  router->set_eiptype(EIPTYPE_UDX);
}

// Builds the record from one side's point of view: the same data operation gives both users
// mirrored records, told apart by isSource. The caller owns the result, which is null only when
// the operation has no destination.
std::unique_ptr<CONNECTIONINFO> CUserCmdSerializer::BuildConnectInfo(const MDataOperMessage& oper,
                                                                     const std::string& relayIp,
                                                                     int relayPort, bool isSource,
                                                                     int ioServiceType) {
  // Entry 0 is read below for either role, and reading it from an empty list is not allowed.
  if (oper.mdstusermediamsglist_size() == 0) {
    PALVO_LOG_ERROR("connect record refused: the data operation names no destination");
    return nullptr;
  }
  // The inviter is the source and the first addressee the destination; only that first one is
  // used, even if the list is longer.
  const MUserMediaMessage& own = isSource ? oper.msrcusermediamsg() : oper.mdstusermediamsglist(0);
  const MUserMediaMessage& peer = isSource ? oper.mdstusermediamsglist(0) : oper.msrcusermediamsg();

  auto info = std::make_unique<CONNECTIONINFO>();
  // A peer without a router address gets no direct target at all, not even a local one; the record
  // then offers the relay alone.
  if (peer.has_mrouteripaddrmsg()) {
    const MIpAddrMessage& router = peer.mrouteripaddrmsg();
    // Compares addresses only, not ports, because two users behind one router share its address
    // but have different ports there.
    const bool sameOutside = own.mrouteripaddrmsg().sip() == router.sip();
    const bool hasLocal = peer.has_mlocalipaddrmsg();
    const MIpAddrMessage& local = peer.mlocalipaddrmsg();
    // Behind the same outside address, the peer's local address reaches it directly.
    if (hasLocal && sameOutside) {
      info->sPeerLocalIP = local.sip();
      info->nPeerLocalPort = local.nport();
      info->bPeerLocal = true;
    }
    // The router address is left out only if it would repeat the local target exactly. Say the
    // peer has router A:4000 and local B:5000. Seen from behind A both are set; from elsewhere
    // only A:4000 is. If local were A:4000 too, a user behind A would get the local target alone.
    // So a peer with a router address has at least one direct target.
    if (!hasLocal || local.sip() != router.sip() || local.nport() != router.nport() || !sameOutside) {
      info->sPeerRouterIP = router.sip();
      info->nPeerRouterPort = router.nport();
      info->bPeerRouter = true;
    }
  }
  // The destination always takes its own local port, while the source does so only once the peer's
  // router address is known. Otherwise nLocalPort keeps its initial value.
  if (!isSource || peer.has_mrouteripaddrmsg()) info->nLocalPort = own.mlocalipaddrmsg().nport();
  // The relay is filled in on every path, next to any direct targets.
  info->sRelayIP = relayIp;
  info->nRelayport = relayPort;
  // The role is 1 for the source and 0 for the destination, so the two ends of a connection get
  // different values.
  info->nRole = isSource ? 1 : 0;
  info->nIOServiceType = ioServiceType;
  return info;
}
