// ImUser's friend groups and friends: the GUI's group requests for friend
// groups (type 2), friend invitations and their answers, friend deletion, and
// the friends-management records that come back as envelopes (type 8, pool 0)
// or as database answers (types 7 and 12, the DB channel's thread).
#include <memory>
#include <optional>
#include <string>

#include "FriendEvents.h"
#include "ImUser.h"
#include "ProtoUtil.h"
#include "UserCmdSerializer.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "xml/Element.h"

namespace {

constexpr int kUnforcedPool = 1;  // not read: posts are not forced

// Turns a null argument from the GUI into an empty string; building a std::string straight from a
// null pointer is undefined behaviour.
std::string Text(const char* text) { return text ? text : ""; }

// Reads an id attribute strictly: "42" gives 42, while "42x", an empty text and a number beyond 64
// bits all give 0. Callers therefore can't tell a damaged id from a literal 0.
std::int64_t ToInt64(const std::string& text) {
  try {
    std::size_t used = 0;
    const long long value = std::stoll(text, &used, 10);
    // stoll stops at the first character it can't use and reports no error for it, so the length
    // check is what rejects "42x": two characters used out of three.
    return used == text.size() ? value : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// The "user" document of a record; WriteUser leaves the passwords out, so
// the text may also be logged.
std::string UserText(const MUserBaseMessage& user) {
  judo::Element element("user");
  CUserCmdSerializer::WriteUser(user, element);
  return element.ToString();
}

// Wraps a database record in the envelope form that OnManagerFriends and the signalling post
// expect, so both sources of friends records can share one path.
QuarvMessage FriendsEnvelope(const MManagerFriendsMessage& record) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_MANAGERFRIENDS, BT_IM);
  *envelope.mutable_mmanagerfriendsmsg() = record;
  return envelope;
}

}  // namespace

// ---- Friend groups ----

int ImUser::CreateGroup(std::int32_t nGroupType, const char* szGroupXml, const char* szUsersXml) {
  // The return value carries no outcome: 0 comes back for a foreign group type, for unreadable
  // text and for a request that went out. The GUI hears the result of a creation later, from
  // OnDBManagerGroups.
  if (nGroupType != EGROUPTYPE_FRIGROUP) return 0;
  const std::string groupText = Text(szGroupXml);
  PALVO_LOG_DETAIL(
      "UI-->CLIENT MSG_UI_GROUP_CREATEGROUP_REQUEST eGroupType = EGROUPTYPE_FRIGROUPsGroupXml = %s, "
      "sDstUserXml = %s",
      groupText.c_str(), Text(szUsersXml).c_str());
  const std::unique_ptr<judo::Element> root =
      CUserCmdSerializer::ParseText(groupText, "ImUser: friend group text");
  // A text that is no document ends the request (ParseText logs it); a
  // missing name is sent as an empty one.
  if (!root) return 0;
  const std::string name = root->GetAttrib("name");
  // Noted before the request is posted, because the answer arrives on another thread and may be
  // handled before this method returns. The group id is 0 since a new group has none until the
  // database answers; the name is kept so that a refusal can still say which group it was.
  m_friendBook.NoteGroupRequest({EMGROPERTYPE_CREATE, 0, 0, name});
  std::string request;
  CUserCmdSerializer::BuildCreateFriendGroupRequest(name, request);
  PostDBMediaRequest(request);
  return 0;
}

// Renames a friend group optimistically: the GUI gets its update as soon as the request is posted,
// not when the database confirms. A refusal follows later as a separate failure report, for which
// the request is noted here.
int ImUser::ModifyGroupInfo(std::int32_t nGroupType, std::int64_t nGroupID, const char* szGroupXml) {
  if (nGroupType != EGROUPTYPE_FRIGROUP) return 0;
  const std::string groupText = Text(szGroupXml);
  PALVO_LOG_DETAIL(
      "UI-->CLIENT MSG_UI_GROUP_MODIFYGROUPINFO_REQUEST eGroupType = EGROUPTYPE_FRIGROUP nGroupID = "
      "%lld, sGroupXml = %s",
      static_cast<long long>(nGroupID), groupText.c_str());
  const std::unique_ptr<judo::Element> root =
      CUserCmdSerializer::ParseText(groupText, "ImUser: friend group text");
  if (!root) return 0;
  const std::string name = root->GetAttrib("name");
  m_friendBook.NoteGroupRequest({EMGROPERTYPE_MODIFY, nGroupID, 0, name});
  std::string request;
  CUserCmdSerializer::BuildModifyFriendGroupRequest(nGroupID, name, request);
  PostDBMediaRequest(request);
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_UPDATEGROUPINFO_RESPONSE eGroupType = EGROUPTYPE_FRIGROUP nGroupID = "
      "%lld sGroupXml = %s",
      static_cast<long long>(nGroupID), groupText.c_str());
  ParamXml report;
  // The GUI gets its own document back unchanged, although only the name from it went into the
  // database request.
  report.AddInt(EGROUPTYPE_FRIGROUP).AddLongLong(nGroupID).AddString(groupText);
  m_pCore->Post(hubrix::msg::kOnGroupBaseInfoReport, report.ToString(), false, kUnforcedPool);
  return 0;
}

// Like a rename, a deletion is reported to the GUI without waiting for the database, and
// OnDBManagerGroups sends a failure report afterwards if it is refused.
int ImUser::DelGroup(std::int32_t nGroupType, std::int64_t nGroupID) {
  if (nGroupType != EGROUPTYPE_FRIGROUP) return 0;
  PALVO_LOG_DETAIL("UI-->CLIENT ImUser::DelGroup eGroupType = EGROUPTYPE_FRIGROUP nGroupID = %lld",
                   static_cast<long long>(nGroupID));
  m_friendBook.NoteGroupRequest({EMGROPERTYPE_DESTROY, nGroupID, 0, {}});
  std::string request;
  CUserCmdSerializer::BuildDestroyFriendGroupRequest(nGroupID, request);
  PostDBMediaRequest(request);
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_DELGROUP_RESPONSE eGroupType = EGROUPTYPE_FRIGROUP nGroupID = %lld "
      "bMoveToRootGroup = %d",
      static_cast<long long>(nGroupID), 1);
  ParamXml report;
  // The flag is the bMoveToRootGroup of the log line above and is always true here.
  report.AddInt(EGROUPTYPE_FRIGROUP).AddLongLong(nGroupID).AddBool(true);
  m_pCore->Post(hubrix::msg::kOnGroupDestroyed, report.ToString(), false, kUnforcedPool);
  return 0;
}

// Moves a friend between groups, reporting to the GUI at once. The source group appears only in
// the log and in the GUI's report; the database request names just the friend and the destination.
int ImUser::MoveUserToGroup(std::int32_t nGroupType, std::int64_t nFromGroupID, std::int64_t nToGroupID,
                            std::int64_t nUserID) {
  if (nGroupType != EGROUPTYPE_FRIGROUP) return 0;
  PALVO_LOG_DETAIL(
      "UI-->CLIENT MSG_UI_GROUP_MOVEUSERTOGROUP_REQUEST eGroupType=EGROUPTYPE_FRIGROUP nSrcGroupID = "
      "%lld nDstGroupID = %lld nUserID = %lld",
      static_cast<long long>(nFromGroupID), static_cast<long long>(nToGroupID),
      static_cast<long long>(nUserID));
  // The destination is stored as the group id, so a later failure report names the group the
  // friend was meant to enter, not the one they came from.
  m_friendBook.NoteGroupRequest({EMGROPERTYPE_MOVE, nToGroupID, nUserID, {}});
  std::string request;
  CUserCmdSerializer::BuildMoveFriendRequest(nUserID, nToGroupID, request);
  PostDBMediaRequest(request);
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_MOVEUSERTOGROUP_RESPONSE eGroupType = EGROUPTYPE_FRIGROUP, "
      "nSrcGroupID = %lld nDstGroupID = %lld nUserID = %lld",
      static_cast<long long>(nFromGroupID), static_cast<long long>(nToGroupID),
      static_cast<long long>(nUserID));
  ParamXml report;
  report.AddInt(EGROUPTYPE_FRIGROUP).AddLongLong(nFromGroupID).AddLongLong(nToGroupID).AddLongLong(nUserID);
  m_pCore->Post(hubrix::msg::kOnGroupUserMovedTo, report.ToString(), false, kUnforcedPool);
  return 0;
}

// Closes the friend-group requests noted by the four methods above, on the thread that delivers
// the database answer. Success is silent except for a creation; a refusal goes to the GUI for each
// of the four operations.
void ImUser::OnDBManagerGroups(const MManagerGroupMessage& record) {
  const int operation = record.emgropertype();
  parlix::FriendBook::GroupRequest answer{operation, record.ngroupid(), record.nmoveuserid(),
                                          record.sgroupname()};
  // The answer carries no result field: a group (for a move, a friend)
  // without an id is the database's refusal.
  const bool failed = operation == EMGROPERTYPE_MOVE ? answer.userId == 0 : answer.groupId == 0;
  // Operations that are not tracked in m_friendBook leave here, before the failure test can take a
  // request from the book or report an error for them.
  switch (operation) {
    case EMGROPERTYPE_CREATE:
    case EMGROPERTYPE_MODIFY:
    case EMGROPERTYPE_DESTROY:
    case EMGROPERTYPE_MOVE:
      break;
    default:
      return;
  }
  if (failed) {
    // A refusal lacks the id that would identify its request, so it is paired with the oldest
    // noted request of the same operation. With creations of "A" and "B" in flight, the first
    // refusal is charged to "A". If nothing was noted, the answer's own fields are reported
    // instead.
    std::optional<parlix::FriendBook::GroupRequest> kept = m_friendBook.TakeOldestRequest(operation);
    ReportGroupOperationFailed(kept ? *kept : answer);
    return;
  }
  // A confirmed request has to leave the book, or it would stay the oldest of its kind and be
  // blamed for a later refusal.
  m_friendBook.TakeConfirmedRequest(answer);
  if (operation != EMGROPERTYPE_CREATE) return;  // the GUI was told when it asked
  // A creation can be shown to the GUI only now, as the new group's id is first known from this
  // answer. The 0 in the report is the parent group: friend groups are added at the top level.
  judo::Element group("friendgroup");
  CUserCmdSerializer::WriteGroupIdName(answer.name, answer.groupId, group);
  const std::string text = group.ToString();
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_ADDGROUPINFO_RESPONSE eGroupType = EGROUPTYPE_FRIGROUP nParentGroupID = "
      "%lld nGroupID = %lldsGroupXml = %s",
      0LL, static_cast<long long>(answer.groupId), text.c_str());
  ParamXml report;
  report.AddInt(EGROUPTYPE_FRIGROUP).AddLongLong(0).AddLongLong(answer.groupId).AddString(text);
  m_pCore->Post(hubrix::msg::kOnGroupAdded, report.ToString(), false, kUnforcedPool);
}

// Tells the GUI that the database refused a friend-group operation. It works from the kept request
// where there is one, because the refusal itself may hold little more than the operation.
void ImUser::ReportGroupOperationFailed(const parlix::FriendBook::GroupRequest& request) {
  // The operation number is added to a common base, so the code alone tells the GUI which kind of
  // request failed.
  const int code = parlix::kGroupOperationFailedBase + request.operation;
  PALVO_LOG_ERROR("ImUser: friend group operation %d failed nGroupID = %lld nUserID = %lld",
                  request.operation, static_cast<long long>(request.groupId),
                  static_cast<long long>(request.userId));
  ParamXml report;
  // A failed creation has no group id to refer to, so it uses its own message with the requested
  // name in a group document whose id is 0.
  if (request.operation == EMGROPERTYPE_CREATE) {
    judo::Element group("friendgroup");
    CUserCmdSerializer::WriteGroupIdName(request.name, 0, group);
    report.AddInt(EGROUPTYPE_FRIGROUP).AddLongLong(0).AddString(group.ToString()).AddInt(code);
    m_pCore->Post(hubrix::msg::kOnGroupCreateResult, report.ToString(), false, kUnforcedPool);
    return;
  }
  // Modify, destroy and move share this message and differ only in the code. For a move the
  // friend's id is in the log but not in the report.
  report.AddInt(EGROUPTYPE_FRIGROUP).AddLongLong(request.groupId).AddInt(code);
  m_pCore->Post(hubrix::msg::kOnGroupJoinFailure, report.ToString(), false, kUnforcedPool);
}

// ---- Friends ----

int ImUser::DelGroupUser(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nUserID) {
  // Deletes a friend in three steps: an envelope to the friend if online, the GUI's notice, then
  // the database request. Nothing is noted in m_friendBook, so no answer is awaited.
  if (nGroupType != EGROUPTYPE_FRIGROUP) return 0;
  PALVO_LOG_DETAIL(
      "UI-->CLIENT MSG_UI_GROUP_DELGROUPUSER_REQUEST eGroupType = EGROUPTYPE_FRIGROUP nGroupID = %lld "
      "nUserID = %lld",
      static_cast<long long>(nGroupID), static_cast<long long>(nUserID));
  std::string serverId;
  bool online = false;
  GetContacterStatus(m_pCore, nUserID, serverId, online);
  // Only an online friend is sent the envelope, addressed with the server id that the status
  // lookup filled in. For an offline friend the database request is the only message that leaves.
  if (online) {
    std::string envelope;
    CUserCmdSerializer::BuildDeleteFriendEnvelope(GetUserID(), nUserID,
                                                  static_cast<std::int32_t>(ToInt64(serverId)), envelope);
    PostQuarvMessageData(m_pCore, envelope);
  }
  NotifyFriendDeleted(nUserID);
  std::string request;
  CUserCmdSerializer::BuildDeleteFriendRequest(GetUserID(), nUserID, request);
  PostDBMediaRequest(request);
  return 0;
}

// Serves both directions of a deletion: the user removing a friend, and a friend removing the user
// (OnManagerFriends). The group id is reported as 0 in both cases, so the GUI has to find the
// friend by user id.
void ImUser::NotifyFriendDeleted(std::int64_t userId) {
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_DELGROUPUSER_RESPONSE eGroupType = EGROUPTYPE_FRIGROUP nUserID = %lld",
      static_cast<long long>(userId));
  ParamXml report;
  report.AddInt(EGROUPTYPE_FRIGROUP).AddLongLong(0).AddLongLong(userId);
  m_pCore->Post(hubrix::msg::kOnGroupUserDeleted, report.ToString(), false, kUnforcedPool);
}

// Starts an invitation for each listed user. This is only the first half: the database answers
// with the invitee's record, and InviteFriend then decides by their authentication type whether an
// envelope goes out.
int ImUser::InviteJoinGroup(std::int32_t nGroupType, const char* szGroupXml, const char* szUsersXml,
                            const char* szReason) {
  if (nGroupType != EGROUPTYPE_FRIGROUP) return 0;
  const std::string groupText = Text(szGroupXml);
  const std::string usersText = Text(szUsersXml);
  const std::string reason = Text(szReason);
  PALVO_LOG_DETAIL(
      "UI-->CLIENT MSG_UI_GROUP_INVITEJOINGROUP_REQUEST eGroupType = EGROUPTYPE_FRIGROUP sGroupXml = "
      "%s, sDstUserXml = %s, sAdditInfo = %s",
      groupText.c_str(), usersText.c_str(), reason.c_str());
  const std::unique_ptr<judo::Element> group =
      CUserCmdSerializer::ParseText(groupText, "ImUser: friend group text");
  const std::unique_ptr<judo::Element> users =
      CUserCmdSerializer::ParseText(usersText, "ImUser: invited users text");
  // Both documents must parse before anything is noted or sent, so a damaged user list leaves no
  // half-made invitations behind.
  if (!group || !users) return 0;
  const std::int64_t groupId = ToInt64(group->GetAttrib("id"));
  const std::int64_t ownId = GetUserID();
  for (const judo::Node* node : *users) {
    // Text nodes, such as line breaks between the user elements, are skipped; the cast below is
    // valid only for elements.
    if (node->GetKind() != judo::Node::KindElement) continue;
    const auto* user = static_cast<const judo::Element*>(node);
    const std::int64_t inviteeId = ToInt64(user->GetAttrib("id"));
    // This mark is how OnManagerFriends later tells two users who invited each other from an
    // acceptance nobody asked for. It is set before the post so that a quick answer already finds
    // it.
    m_friendBook.NoteOwnInvitation(inviteeId);
    std::string request;
    CUserCmdSerializer::BuildFriendInviteRequest(ownId, groupId, inviteeId, reason,
                                                 user->GetAttrib("commentname"), request);
    PostDBMediaRequest(request);
  }
  return 0;
}

int ImUser::AcceptInviteJoinGroup(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nDstUserID) {
  if (nGroupType != EGROUPTYPE_FRIGROUP) return 0;
  // The null reason means that the answer carries no reason at all, whereas a refusal always
  // passes a string, even an empty one.
  AddFridensResult(nGroupID, true, nDstUserID, nullptr, std::string());
  return 0;
}

int ImUser::RefuseInviteJoinGroup(std::int32_t nGroupType, std::int64_t, std::int64_t nDstUserID,
                                  const char* szReason) {
  if (nGroupType != EGROUPTYPE_FRIGROUP) return 0;
  const std::string reason = Text(szReason);
  // A refusal joins no group, so the group id is 0 whatever the GUI passed.
  AddFridensResult(0, false, nDstUserID, reason.c_str(), std::string());
  return 0;
}

// Answers a stored invitation, either for the GUI or for OnManagerFriends when two users invited
// each other. On acceptance the friend is shown to the GUI and watched at once, before the
// database has confirmed.
void ImUser::AddFridensResult(std::int64_t groupId, bool result, std::int64_t inviterId, const char* reason,
                              const std::string& commentName) {
  PALVO_LOG_DETAIL(
      "UI--->CLIENT ImUser::AddFridensResult nDstGroupID = %lld bResult = %dnFromUserID = %lld "
      "sReason = %s sCommentName = %s",
      static_cast<long long>(groupId), result ? 1 : 0, static_cast<long long>(inviterId),
      reason ? reason : "", commentName.c_str());
  // Taking the invitation also removes it, so a second answer to the same inviter ends here with
  // no duplicate friend or request. The local copy must outlive the record reference below, which
  // points into it.
  const std::optional<QuarvMessage> invitation = m_friendBook.TakeInvitation(inviterId);
  if (!invitation) {
    PALVO_LOG_DETAIL("pMsg == NULL str.str() = %s", std::to_string(inviterId).c_str());
    return;
  }
  const MManagerFriendsMessage& record = invitation->mmanagerfriendsmsg();
  if (result) {
    // The server sends an acceptance back as a record from the inviter. The mark must exist before
    // the request is posted, or that echo would be shown to the user as a new invitation.
    m_friendBook.NoteAccepted(inviterId);
    AddFriendToGroup(groupId, record.msrcuserbasemsg(), commentName);
  }
  // The optional keeps "no reason given" apart from "an empty reason", a difference a plain string
  // would lose.
  std::optional<std::string> why;
  if (reason != nullptr) why = reason;
  std::string request;
  CUserCmdSerializer::BuildFriendInviteAnswer(record, groupId, result, commentName, why, request);
  PostDBMediaRequest(request);
}

// Makes a user a visible friend: the GUI's entry, the avatar request, the status channel and the
// web-manager subscription. It runs on pool 0 or on the database thread, depending on which answer
// led here.
void ImUser::AddFriendToGroup(std::int64_t groupId, const MUserBaseMessage& user,
                              const std::string& commentName) {
  judo::Element group("friendgroup");
  // The user element belongs to the group element, so both texts are built from one tree. The
  // GUI's report takes the user alone, while the avatar request takes it inside its group.
  judo::Element* element = group.AddElement("user");
  CUserCmdSerializer::WriteUser(user, *element);
  // Set after WriteUser and before either text is made, so that the comment name appears in both.
  element->PutAttrib("commentname", commentName);
  const std::string userText = element->ToString();
  const std::string groupText = group.ToString();
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_ADDGROUPUSERINFO_RESPONSE eGroupType = EGROUPTYPE_FRIGROUP nGroupID = "
      "%lld, info = %s",
      static_cast<long long>(groupId), userText.c_str());
  ParamXml report;
  report.AddInt(EGROUPTYPE_FRIGROUP).AddLongLong(groupId).AddString(userText);
  m_pCore->Post(hubrix::msg::kOnGroupUserAdded, report.ToString(), false, kUnforcedPool);
  ParamXml avatars;
  avatars.AddString(groupText);
  m_pCore->Post(hubrix::msg::kGetFriendAvatar, avatars.ToString(), false, kUnforcedPool);
  CreateMediaChannel(parlix::kMediaTypeIMStatus, user.nuserid());
  // The web-manager controller subscribes ids it does not watch yet.
  m_webManager.OpenChannelForID(user.nuserid());
}

// Reports a refusal with group id 0. The reason is the other user's text, or empty when
// InviteFriend ends the invitation because of the invitee's authentication type.
void ImUser::NotifyInviteRefused(std::int64_t userId, const std::string& reason) {
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_REFUSEINVITEJOINGROUP_RESPONSE eGroupType = EGROUPTYPE_FRIGROUP "
      "nDstUserID = %lld sAddInfo = %s",
      static_cast<long long>(userId), reason.c_str());
  ParamXml report;
  report.AddInt(EGROUPTYPE_FRIGROUP).AddLongLong(0).AddLongLong(userId).AddString(reason);
  m_pCore->Post(hubrix::msg::kOnGroupInviteRefused, report.ToString(), false, kUnforcedPool);
}

// Second half of an own invitation, run when the database has described the invitee. A refusing
// type ends it locally, a type without authentication adds the friend at once and still sends the
// envelope, and the other valid types send only the envelope and wait for the answer.
void ImUser::InviteFriend(std::int64_t groupId, const std::string& inviteeText, const std::string& reason,
                          const std::string& commentName) {
  const std::unique_ptr<judo::Element> root =
      CUserCmdSerializer::ParseText(inviteeText, "ImUser: invitee text");
  if (!root) return;
  const std::int64_t inviteeId = ToInt64(root->GetAttrib("id"));
  const int authType = static_cast<int>(ToInt64(root->GetAttrib("authtype")));
  if (authType == EAUTHTYPE_REFUSE) {
    // No answer will come for this invitation, so its mark is removed; left behind, it would make
    // a later acceptance from that user look like a mutual invitation.
    m_friendBook.TakeOwnInvitation(inviteeId);
    NotifyInviteRefused(inviteeId, std::string());
    return;
  }
  // Rejects numbers outside the enumeration before the cast to EAUTHTYPE further down. A missing
  // or unreadable attribute arrives here as 0 and is judged like any other number.
  if (!EAUTHTYPE_IsValid(authType)) {
    PALVO_LOG_ERROR("ImUser::InviteFriend: unknown authtype %d of user %lld", authType,
                    static_cast<long long>(inviteeId));
    return;
  }
  if (authType == EAUTHTYPE_NOAUTH) {
    MUserBaseMessage invitee;
    // If the invitee's text can't be read as a user, only the local entry is skipped; the envelope
    // is still sent.
    if (CUserCmdSerializer::ReadUserXml(inviteeText, invitee))
      AddFriendToGroup(groupId, invitee, commentName);
  }
  // Works on a copy taken under the state lock, since network threads may change the own record
  // while the summary is being built.
  const MUserBaseMessage own = GetOwnBaseRecord();
  MUserBaseMessage summary;
  CUserCmdSerializer::CopyUserSummary(own, summary);
  // Before the own profile arrived the record has no id; the invitee must
  // still learn who asks.
  if (summary.nuserid() == 0) summary.set_nuserid(GetUserID());
  // What the own record does not hold yet is left out: an empty name (or
  // account, avatar, authentication type) would stand at the invitee's as
  // the inviter's own, over what is known there; left out, it is looked up.
  if (!own.has_saccount()) summary.clear_saccount();
  if (!own.has_snickname()) summary.clear_snickname();
  if (!own.has_mavatardescmsg()) summary.clear_mavatardescmsg();
  if (!own.has_eauthtype()) summary.clear_eauthtype();
  if (!own.has_nserverid()) summary.clear_nserverid();
  std::string envelope;
  CUserCmdSerializer::BuildFriendInviteEnvelope(summary, groupId, inviteeId, static_cast<EAUTHTYPE>(authType),
                                                reason, commentName, envelope);
  PostQuarvMessageData(m_pCore, envelope);
}

// Sorts a friends record by operation, result and source. No result means an invitation; a
// positive result from another user is an echo, a mutual invitation or an unsolicited acceptance;
// a positive result with the own user as source answers an own invitation. It is called for
// envelopes and, through OnDBManagerFriends, for database answers.
void ImUser::OnManagerFriends(const QuarvMessage& envelope) {
  if (!envelope.has_mmanagerfriendsmsg()) return;
  const MManagerFriendsMessage& record = envelope.mmanagerfriendsmsg();
  const MUserBaseMessage& src = record.msrcuserbasemsg();
  const MUserBaseMessage& dst = record.mdstuserbasemsg();
  const std::int64_t ownId = GetUserID();
  // In a deletion the source is the user who ended the friendship, so that is the friend the GUI
  // must remove.
  if (record.emgropertype() == EMGROPERTYPE_DEL) {
    NotifyFriendDeleted(src.nuserid());
    return;
  }
  if (record.emgropertype() != EMGROPERTYPE_ADD) return;
  const std::string srcText = UserText(src);
  // A new invitation: kept until the GUI answers it, the newest one counts.
  const auto reportInvitation = [&] {
    m_friendBook.StoreInvitation(src.nuserid(), envelope, true);
    PALVO_LOG_DETAIL(
        "CLIENT-->UI MSG_UI_GROUP_INVITEJOINGROUP_RESPONSE eGroupType = EGROUPTYPE_FRIGROUPsGroupXml = "
        "%s, sSrcUserInfo = %s, sAdditInfo = %s",
        "", srcText.c_str(), record.saddinfo().c_str());
    ParamXml report;
    report.AddInt(EGROUPTYPE_FRIGROUP).AddString("").AddString(srcText).AddString(record.saddinfo());
    m_pCore->Post(hubrix::msg::kOnGroupUserInvite, report.ToString(), false, kUnforcedPool);
  };
  if (!record.has_binviteresult()) {
    // An own invitation coming back without a result is dropped, so users are never asked to
    // accept themselves.
    if (src.nuserid() != ownId) reportInvitation();
    return;
  }
  bool handled = false;
  if (record.binviteresult() && src.nuserid() != ownId) {
    if (m_friendBook.TakeAccepted(src.nuserid())) return;  // our own acceptance coming back
    if (!m_friendBook.TakeOwnInvitation(src.nuserid())) {
      // Nobody here asked this user: an "accepted" record is only an
      // invitation, never a friendship made behind the user's back.
      reportInvitation();
      return;
    }
    // Both invited each other: take it into the default friend group.
    m_friendBook.StoreInvitation(src.nuserid(), envelope, false);
    // The invitation was stored just before because AddFridensResult finds its record only in
    // m_friendBook. handled stays false on this path: that method posts its own database request,
    // and a copy from here would be a second one.
    AcceptInviteJoinGroup(EGROUPTYPE_FRIGROUP, m_nDefaultFriendGroupID.load(), src.nuserid());
  } else if (record.binviteresult()) {
    // An invitee who needs no authentication was already added by InviteFriend, so adding them
    // here would repeat the GUI entry and the channel requests. A record that lacks the type is
    // passed over too.
    if (dst.has_eauthtype() && dst.eauthtype() != EAUTHTYPE_NOAUTH) {
      m_friendBook.TakeOwnInvitation(dst.nuserid());
      PALVO_LOG_DETAIL(
          "CLIENT-->UI MSG_UI_GROUP_ACCEPTINVITEJOINGROUP_RESPONSE eGroupType = EGROUPTYPE_FRIGROUP "
          "nGroupID = %lld nDstUserID = %lld",
          static_cast<long long>(record.nsrcgroupid()), static_cast<long long>(dst.nuserid()));
      ParamXml report;
      report.AddInt(EGROUPTYPE_FRIGROUP).AddLongLong(record.nsrcgroupid()).AddLongLong(dst.nuserid());
      m_pCore->Post(hubrix::msg::kOnGroupInviteAccepted, report.ToString(), false, kUnforcedPool);
      // For an own invitation the source group is the one the user chose when inviting, so the new
      // friend goes there with the comment name given then.
      AddFriendToGroup(record.nsrcgroupid(), dst, record.ssrccomment());
      handled = true;
    }
  } else {
    // The invitation is settled by the refusal, so its mark goes. Here the destination is the user
    // who declined and the additional information is their reason.
    m_friendBook.TakeOwnInvitation(dst.nuserid());
    NotifyInviteRefused(dst.nuserid(), record.saddinfo());
    handled = true;
  }
  // Only a refusal, or an acceptance that added a friend above, is copied to the database, and
  // only if a copy can be built from the record.
  if (!handled) return;
  std::string request;
  if (CUserCmdSerializer::BuildManagerFriendsCopy(record, request)) PostDBMediaRequest(request);
}

// Routes a friends record from the database, on the thread that delivers it: own invitation
// requests continue in InviteFriend, answers given to others are relayed to signalling, and the
// rest is treated like a record received as an envelope.
void ImUser::OnDBManagerFriends(const MManagerFriendsMessage& record) {
  const bool hasResult = record.has_binviteresult();
  const int auth = record.mdstuserbasemsg().has_eauthtype() ? record.mdstuserbasemsg().eauthtype() : 0;
  const bool srcIsOwn = record.msrcuserbasemsg().nuserid() == GetUserID();
  // Examples with own id 7: an add from 7 without a result goes to InviteFriend, and so does one
  // with a result if the invitee needs no authentication. An add from 9 without a result falls
  // through and is shown as an invitation.
  if (record.emgropertype() == EMGROPERTYPE_ADD && srcIsOwn && (!hasResult || auth == EAUTHTYPE_NOAUTH)) {
    // The answer to an own invitation request: the invitee as the server
    // knows them.
    InviteFriend(record.nsrcgroupid(), UserText(record.mdstuserbasemsg()), record.saddinfo(),
                 record.ssrccomment());
    return;
  }
  const QuarvMessage envelope = FriendsEnvelope(record);
  if (auth != EAUTHTYPE_NOAUTH && hasResult) {
    if (!srcIsOwn) {
      // Our answer to another user's invitation: the server relays it.
      m_friendBook.TakeAccepted(record.msrcuserbasemsg().nuserid());
      // The acceptance mark was removed just before because OnManagerFriends would otherwise take
      // it for the echo and silently drop a later acceptance from the same user.
      PostQuarvMessage(envelope, m_pCore);
    } else {
      OnManagerFriends(envelope);
    }
  } else if (record.emgropertype() == EMGROPERTYPE_ADD) {
    OnManagerFriends(envelope);
  }
}
