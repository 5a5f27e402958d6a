/*
 * Carries group and server events from the facade to the message monitor, and group requests from
 * the program to the facade. A callback turns its arguments into one typed message, writes a log
 * entry and posts the message, giving up ownership. A TGroupApi request logs itself, converts its
 * texts to UTF-8 and calls the export of the same name; it returns nothing, so its outcome has to
 * arrive by callback. RegisterCallbacks links the two halves. Bulk XML takes a separate path: it
 * goes to the message and the log as a pointer and a byte count, not as text inside the log line.
 */
#include "quarv/GroupApi.h"

#include <QtGlobal>
#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/GroupMsgs.h"
#include "quarv/QMsgMonitor.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

// Posts a message with no fields set, as a bare marker. No flag is raised here, so the receiver
// has to pair it with the end marker and cope with a second begin.
void OnGroupListReportBegin() {
  MsgMonitor().LogRecv(TApiLogText("OnGroupListReportBegin").Text());
  MsgMonitor().Post(std::make_unique<TGroupListReportBeginMsg>());
}

// Nothing here checks that a begin came first or that a list lay between the two; the marker is
// posted whenever the facade calls.
void OnGroupListReportEnd() {
  MsgMonitor().LogRecv(TApiLogText("OnGroupListReportEnd").Text());
  MsgMonitor().Post(std::make_unique<TGroupListReportEndMsg>());
}

// Can log before the message exists, because the line and its body come straight from the
// arguments. Handlers that log converted texts have to fill the message first.
void OnGroupListReport(int nGroupType, const char* szGroupsXml) {
  const qsizetype size = ApiCTextSize(szGroupsXml);
  MsgMonitor().LogRecv(
      TApiLogText("OnGroupListReport").Int("nGroupType", nGroupType).Ptr("szGroupsXml", szGroupsXml).Text(),
      szGroupsXml, size);
  auto msg = std::make_unique<TGroupListReportMsg>();
  msg->GroupType = nGroupType;
  // The message gets the same pointer and length as the log, so the two agree on where the list
  // ends.
  msg->SetData(szGroupsXml, size);
  MsgMonitor().Post(std::move(msg));
}

// The parent id comes before the group's own id and both are long long, so a swap would compile
// and exchange the two in the message.
void OnGroupAdded(int nGroupType, long long nParentGroupID, long long nGroupID, const char* szGroupXml) {
  auto msg = std::make_unique<TGroupAddedMsg>();
  msg->GroupType = nGroupType;
  msg->ParentGroupID = nParentGroupID;
  msg->GroupID = nGroupID;
  msg->GroupXml = ApiCText(szGroupXml);
  // "nGroupTyp": the line as log readers know it.
  MsgMonitor().LogRecv(TApiLogText("OnGroupAdded")
                           .Int("nGroupTyp", nGroupType)
                           .Int("nParentGroupID", nParentGroupID)
                           .Int("nGroupID", nGroupID)
                           .Str("szGroupXml", msg->GroupXml)
                           .Text());
  // The log call must stay above this line: it reads msg->GroupXml, and msg gives up its object
  // here.
  MsgMonitor().Post(std::move(msg));
}

// Works like OnGroupListReport, with the group id added so that the receiver can tell whose users
// are listed.
void OnGroupUserListReport(int nGroupType, long long nGroupID, const char* szUsersXml) {
  const qsizetype size = ApiCTextSize(szUsersXml);
  MsgMonitor().LogRecv(TApiLogText("OnGroupUserListReport")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Ptr("szUsersXml", szUsersXml)
                           .Text(),
                       szUsersXml, size);
  auto msg = std::make_unique<TGroupUserListReportMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->SetData(szUsersXml, size);
  MsgMonitor().Post(std::move(msg));
}

// The XML of one user becomes a message field and part of the log line, so the conversion has to
// come before the log call. The list handler above uses SetData instead.
void OnGroupUserAdded(int nGroupType, long long nGroupID, const char* szUserXml) {
  auto msg = std::make_unique<TGroupUserAddedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->UserXml = ApiCText(szUserXml);
  MsgMonitor().LogRecv(TApiLogText("OnGroupUserAdded")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Str("szUserXml", msg->UserXml)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// No text needs converting, so the entry is logged from the raw arguments before the message is
// allocated.
void OnGroupUserDeleted(int nGroupType, long long nGroupID, long long nUserID) {
  MsgMonitor().LogRecv(TApiLogText("OnGroupUserDeleted")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Int("nUserID", nUserID)
                           .Text());
  auto msg = std::make_unique<TGroupUserDeletedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->UserID = nUserID;
  MsgMonitor().Post(std::move(msg));
}

// Neither the group nor the inviting user comes with a numeric id; both are described by XML, so a
// receiver that needs their ids has to look there.
void OnGroupUserInvite(int nGroupType, const char* szGroupXml, const char* szSrcUserXml,
                       const char* szReason) {
  auto msg = std::make_unique<TGroupUserInviteMsg>();
  msg->GroupType = nGroupType;
  msg->GroupXml = ApiCText(szGroupXml);
  msg->SrcUserXml = ApiCText(szSrcUserXml);
  msg->Reason = ApiCText(szReason);
  MsgMonitor().LogRecv(TApiLogText("OnGroupUserInvite")
                           .Int("nGroupType", nGroupType)
                           .Str("szGroupXml", msg->GroupXml)
                           .Str("szSrcUserXml", msg->SrcUserXml)
                           .Str("szReason", msg->Reason)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Fills the same fields as OnGroupAdded except for the parent id, so this message has no field
// that tells where the group sits.
void OnGroupBaseInfoReport(int nGroupType, long long nGroupID, const char* szGroupXml) {
  auto msg = std::make_unique<TGroupBaseInfoReportMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->GroupXml = ApiCText(szGroupXml);
  MsgMonitor().LogRecv(TApiLogText("OnGroupBaseInfoReport")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Str("szGroupXml", msg->GroupXml)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The log says OnGroupDeleted, while the slot is OnGroupDestroyed and the message is
// TGroupDestroyedMsg. Search for both words when following this event.
void OnGroupDeleted(int nGroupType, long long nGroupID, bool bMoveUserToRoot) {
  MsgMonitor().LogRecv(TApiLogText("OnGroupDeleted")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Int("bMoveUserToRoot", bMoveUserToRoot ? 1 : 0)
                           .Text());
  auto msg = std::make_unique<TGroupDestroyedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  // The message keeps the flag as a bool, while the log shows it as a number: true is written as 1
  // and false as 0.
  msg->MoveUserToRoot = bMoveUserToRoot;
  MsgMonitor().Post(std::move(msg));
}

// The one user id passed is stored as AdminUserID, not as UserID, the field that
// OnGroupUserDeleted fills for the user concerned.
void OnGroupMeBeKicked(int nGroupType, long long nGroupID, long long nAdminUserID) {
  MsgMonitor().LogRecv(TApiLogText("OnGroupMeBeKicked")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Int("nAdminUserID", nAdminUserID)
                           .Text());
  auto msg = std::make_unique<TGroupMeBeKickedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->AdminUserID = nAdminUserID;
  MsgMonitor().Post(std::move(msg));
}

// Three ids of one type follow each other. For 10, 20 and 7 the message holds SrcGroupID 10,
// DstGroupID 20 and UserID 7, and a changed order would still compile. One message covers the
// move; no separate delete and add messages are posted here.
void OnGroupUserMovedToGroup(int nGroupType, long long nSrcGroupID, long long nDstGroupID,
                             long long nUserID) {
  MsgMonitor().LogRecv(TApiLogText("OnGroupUserMovedToGroup")
                           .Int("nGroupType", nGroupType)
                           .Int("nSrcGroupID", nSrcGroupID)
                           .Int("nDstGroupID", nDstGroupID)
                           .Int("nUserID", nUserID)
                           .Text());
  auto msg = std::make_unique<TGroupUserMovedToGroupMsg>();
  msg->GroupType = nGroupType;
  msg->SrcGroupID = nSrcGroupID;
  msg->DstGroupID = nDstGroupID;
  msg->UserID = nUserID;
  MsgMonitor().Post(std::move(msg));
}

// Carries ids and no text, whereas the refusal in OnGroupInviteUserRefused adds a reason.
void OnGroupUserInviteAccepted(int nGroupType, long long nGroupID, long long nUserID) {
  MsgMonitor().LogRecv(TApiLogText("OnGroupUserInviteAccepted")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Int("nUserID", nUserID)
                           .Text());
  auto msg = std::make_unique<TGroupUserInviteAcceptedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->UserID = nUserID;
  MsgMonitor().Post(std::move(msg));
}

// One event has three spellings: this name in the log, OnGroupInviteRefused as the slot and
// TGroupUserInviteRefusedMsg as the message.
void OnGroupInviteUserRefused(int nGroupType, long long nGroupID, long long nUserID, const char* szReason) {
  auto msg = std::make_unique<TGroupUserInviteRefusedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->UserID = nUserID;
  msg->Reason = ApiCText(szReason);
  MsgMonitor().LogRecv(TApiLogText("OnGroupInviteUserRefused")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Int("nUserID", nUserID)
                           .Str("szReason", msg->Reason)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The code is stored as ErrorNo, not as ErrorCode as in the file transfer message. It is forwarded
// without being interpreted, so the receiver has to know the facade's numbers.
void OnGroupJoinFailure(int nGroupType, long long nGroupID, int nErrorCode) {
  MsgMonitor().LogRecv(TApiLogText("OnGroupJoinFailure")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Int("nErrorCode", nErrorCode)
                           .Text());
  auto msg = std::make_unique<TGroupJoinFailureMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->ErrorNo = nErrorCode;
  MsgMonitor().Post(std::move(msg));
}

// The applicant arrives as XML, while GroupAcceptApplyJoin and GroupRefuseApplyJoin want a numeric
// user id, so whoever answers needs that id as well.
void OnGroupApplyJoin(int nGroupType, long long nGroupID, const char* szUserXml, const char* szReason) {
  auto msg = std::make_unique<TGroupApplyJoinMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->UserXml = ApiCText(szUserXml);
  msg->Reason = ApiCText(szReason);
  MsgMonitor().LogRecv(TApiLogText("OnGroupApplyJoin")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Str("szUserXml", msg->UserXml)
                           .Str("szReason", msg->Reason)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The group comes as XML without an id argument, as it does in OnGroupApplyRefused.
void OnGroupApplyAccepted(int nGroupType, const char* szGroupXml) {
  auto msg = std::make_unique<TGroupApplyAcceptedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupXml = ApiCText(szGroupXml);
  MsgMonitor().LogRecv(TApiLogText("OnGroupApplyAccepted")
                           .Int("nGroupType", nGroupType)
                           .Str("szGroupXml", msg->GroupXml)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Both texts are converted before the log call, which reads them from the message and not from the
// raw pointers.
void OnGroupApplyRefused(int nGroupType, const char* szGroupXml, const char* szReason) {
  auto msg = std::make_unique<TGroupApplyRefusedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupXml = ApiCText(szGroupXml);
  msg->Reason = ApiCText(szReason);
  MsgMonitor().LogRecv(TApiLogText("OnGroupApplyRefused")
                           .Int("nGroupType", nGroupType)
                           .Str("szGroupXml", msg->GroupXml)
                           .Str("szReason", msg->Reason)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// nResult is not tested here, and the message is posted whatever its value. The receiver has to
// look at CreateResult before it relies on GroupID or GroupXml.
void OnGroupCreateResult(int nGroupType, long long nGroupID, const char* szGroupXml, int nResult) {
  auto msg = std::make_unique<TGroupCreateResultMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->GroupXml = ApiCText(szGroupXml);
  msg->CreateResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnGroupCreateResult")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Str("szGroupXml", msg->GroupXml)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Despite the singular szGroupXml, the text is handled like the list reports: measured once,
// stored with SetData and logged as a separate body. The slot is named OnGroupSearchResult.
void OnGroupSearchReport(int nGroupType, const char* szGroupXml) {
  const qsizetype size = ApiCTextSize(szGroupXml);
  MsgMonitor().LogRecv(
      TApiLogText("OnGroupSearchReport").Int("nGroupType", nGroupType).Ptr("szGroupXml", szGroupXml).Text(),
      szGroupXml, size);
  auto msg = std::make_unique<TGroupSearchGroupReportMsg>();
  msg->GroupType = nGroupType;
  msg->SetData(szGroupXml, size);
  MsgMonitor().Post(std::move(msg));
}

// Uses both ways of carrying text. The server's XML is converted into ServerXml and shown in the
// log line, while the groups go through SetData as bytes. The size measures the groups' text and
// must not be used with szServerXml.
void OnServerListReport(int nServerID, const char* szServerXml, int nGroupType, const char* szGroupsXml) {
  const qsizetype size = ApiCTextSize(szGroupsXml);
  auto msg = std::make_unique<TServerGroupListReportMsg>();
  msg->ServerID = nServerID;
  msg->ServerXml = ApiCText(szServerXml);
  msg->GroupType = nGroupType;
  msg->SetData(szGroupsXml, size);
  MsgMonitor().LogRecv(TApiLogText("OnServerListReport")
                           .Int("nServerID", nServerID)
                           .Str("szServerXml", msg->ServerXml)
                           .Int("nGroupType", nGroupType)
                           .Ptr("szGroupsXml", szGroupsXml)
                           .Text(),
                       szGroupsXml, size);
  MsgMonitor().Post(std::move(msg));
}

// No messages are posted here for the groups of that server, so a receiver that keeps them has to
// drop them itself.
void OnServerDeleted(int nServerID) {
  MsgMonitor().LogRecv(TApiLogText("OnServerDeleted").Int("nServerID", nServerID).Text());
  auto msg = std::make_unique<TServerDeletedMsg>();
  msg->ServerID = nServerID;
  MsgMonitor().Post(std::move(msg));
}

// Posts one message for the whole set and no TServerDeletedMsg, so a receiver that handles just
// the single case misses this event.
void OnServerAllDeleted() {
  MsgMonitor().LogRecv(TApiLogText("OnServerAllDeleted").Text());
  MsgMonitor().Post(std::make_unique<TServerAllDeletedMsg>());
}

}  // namespace

// Has to run before group events can reach the handlers above, which are local to this file and
// are given to the facade through this record. The caller should check the result, as the requests
// below do not ask whether registration worked.
bool TGroupApi::RegisterCallbacks() {
  // Zeroing the record first means that a slot left out below is null and not an undefined
  // address.
  GroupCallbacks callbacks{};
  // The log call below prints this field, so it has to be set first. sizeof follows the header,
  // and a slot added there changes the value.
  callbacks.cbSize = sizeof(GroupCallbacks);
  MsgMonitor().LogSend(
      TApiLogText("GroupRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  // An assignment compiles only if the parameter types match the slot, which catches a wrong type
  // but not two ids in the wrong order. Names may differ: OnGroupMeKicked takes OnGroupMeBeKicked.
  callbacks.OnGroupReportAllBegin = &OnGroupListReportBegin;
  callbacks.OnGroupReportAllEnd = &OnGroupListReportEnd;
  callbacks.OnGroupListReport = &OnGroupListReport;
  callbacks.OnGroupAdded = &OnGroupAdded;
  callbacks.OnGroupUserListReport = &OnGroupUserListReport;
  callbacks.OnGroupUserAdded = &OnGroupUserAdded;
  callbacks.OnGroupUserDeleted = &OnGroupUserDeleted;
  callbacks.OnGroupUserInvite = &OnGroupUserInvite;
  callbacks.OnGroupBaseInfoReport = &OnGroupBaseInfoReport;
  callbacks.OnGroupDestroyed = &OnGroupDeleted;
  callbacks.OnGroupMeKicked = &OnGroupMeBeKicked;
  callbacks.OnGroupUserMovedTo = &OnGroupUserMovedToGroup;
  callbacks.OnGroupInviteAccepted = &OnGroupUserInviteAccepted;
  callbacks.OnGroupInviteRefused = &OnGroupInviteUserRefused;
  callbacks.OnGroupJoinFailure = &OnGroupJoinFailure;
  callbacks.OnGroupApplyJoin = &OnGroupApplyJoin;
  callbacks.OnGroupApplyAccepted = &OnGroupApplyAccepted;
  callbacks.OnGroupApplyRefused = &OnGroupApplyRefused;
  callbacks.OnGroupCreateResult = &OnGroupCreateResult;
  callbacks.OnGroupSearchResult = &OnGroupSearchReport;
  callbacks.OnServerListReport = &OnServerListReport;
  callbacks.OnServerDeleted = &OnServerDeleted;
  callbacks.OnServerAllDeleted = &OnServerAllDeleted;
  // Slots must be filled above this line, because the facade receives the record here and the
  // local is gone once the method returns.
  const bool registered = ::GroupRegisterCallbacks(&callbacks);
  // Stops the program on a refusal when Qt assertions are enabled. In other builds it has no
  // effect, and the return below passes the refusal on.
  Q_ASSERT_X(registered, "TGroupApi::RegisterCallbacks", "the facade refused the group callback record");
  return registered;
}

void TGroupApi::GroupCreate(TGroupType groupType, const QString& groupXml, const QString& usersXml) {
  // Kept in a local because the log line, the logged body and the export call share these bytes. A
  // temporary made inside the log statement would be gone before the export runs.
  const QByteArray users = ApiWideToUtf8(usersXml);
  // The body length is users.size(), a count of UTF-8 bytes. usersXml.size() counts UTF-16 units
  // and would be too small for some texts: a lone é is 1 unit but 2 bytes.
  MsgMonitor().LogSend(TApiLogText("GroupCreate")
                           .Int("nGroupType", groupType)
                           .Str("szGroupXml", groupXml)
                           .Ptr("szUsersXml", users.constData())
                           .Text(),
                       users.constData(), users.size());
  ::GroupCreate(groupType, ApiWideToUtf8(groupXml).constData(), users.constData());
}

// Without the leading :: the export's name would resolve to this method. The id selects the group
// and the XML travels beside it; nothing here checks that the two agree.
void TGroupApi::GroupModify(TGroupType groupType, int64_t groupId, const QString& groupXml) {
  MsgMonitor().LogSend(TApiLogText("GroupModify")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Str("szGroupXml", groupXml)
                           .Text());
  ::GroupModify(groupType, groupId, ApiWideToUtf8(groupXml).constData());
}

// The request is logged before the call, so it stands ahead of any OnGroupDeleted entry that the
// facade might cause while still inside the export.
void TGroupApi::GroupDestroy(TGroupType groupType, int64_t groupId) {
  MsgMonitor().LogSend(
      TApiLogText("GroupDestroy").Int("nGroupType", groupType).Int("nGroupID", groupId).Text());
  ::GroupDestroy(groupType, groupId);
}

// Returns no data. The handler for base info is OnGroupBaseInfoReport, whose message carries a
// group type and id that the receiver can match against this request.
void TGroupApi::GroupGetBaseInfo(TGroupType groupType, int64_t groupId) {
  MsgMonitor().LogSend(
      TApiLogText("GroupGetBaseInfo").Int("nGroupType", groupType).Int("nGroupID", groupId).Text());
  ::GroupGetBaseInfo(groupType, groupId);
}

// Takes no user id, unlike GroupKickUser, so the facade has to know whose membership is meant.
void TGroupApi::GroupLeave(TGroupType groupType, int64_t groupId) {
  MsgMonitor().LogSend(
      TApiLogText("GroupLeave").Int("nGroupType", groupType).Int("nGroupID", groupId).Text());
  ::GroupLeave(groupType, groupId);
}

// The group is passed as XML with no id argument, the same form in which OnGroupUserInvite
// delivers it.
void TGroupApi::GroupInviteUsers(TGroupType groupType, const QString& groupXml, const QString& usersXml,
                                 const QString& reason) {
  // One conversion serves both the log and the export, so the logged pointer and bytes are the
  // ones the facade is given.
  const QByteArray users = ApiWideToUtf8(usersXml);
  MsgMonitor().LogSend(TApiLogText("GroupInviteUsers")
                           .Int("nGroupType", groupType)
                           .Str("szGroupXml", groupXml)
                           .Ptr("szUsersXml", users.constData())
                           .Str("szReason", reason)
                           .Text(),
                       users.constData(), users.size());
  ::GroupInviteUsers(groupType, ApiWideToUtf8(groupXml).constData(), users.constData(),
                     ApiWideToUtf8(reason).constData());
}

// The group id goes before the user id in both the log and the call; the two share a type, so a
// swap would compile.
void TGroupApi::GroupKickUser(TGroupType groupType, int64_t groupId, int64_t userId) {
  MsgMonitor().LogSend(TApiLogText("GroupKickUser")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nUserID", userId)
                           .Text());
  ::GroupKickUser(groupType, groupId, userId);
}

// An empty reason goes over as an empty C string and not as a null pointer, because
// QByteArray::constData() does not return null.
void TGroupApi::GroupApplyJoin(TGroupType groupType, int64_t groupId, const QString& reason) {
  MsgMonitor().LogSend(TApiLogText("GroupApplyJoin")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Str("szReason", reason)
                           .Text());
  ::GroupApplyJoin(groupType, groupId, ApiWideToUtf8(reason).constData());
}

void TGroupApi::GroupAcceptApplyJoin(TGroupType groupType, int64_t groupId, int64_t userId) {
  MsgMonitor().LogSend(TApiLogText("GroupAcceptApplyJoin")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nUserID", userId)
                           .Text());
  ::GroupAcceptApplyJoin(groupType, groupId, userId);
}

// Does the same as GroupAcceptApplyJoin with a reason added. The converted reason is a temporary
// that lasts until the export returns.
void TGroupApi::GroupRefuseApplyJoin(TGroupType groupType, int64_t groupId, int64_t userId,
                                     const QString& reason) {
  MsgMonitor().LogSend(TApiLogText("GroupRefuseApplyJoin")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nUserID", userId)
                           .Str("szReason", reason)
                           .Text());
  ::GroupRefuseApplyJoin(groupType, groupId, userId, ApiWideToUtf8(reason).constData());
}

// Answers an invitation, while GroupAcceptApplyJoin answers an application. Both take the same
// parameter types, so calling the wrong one would compile.
void TGroupApi::GroupAcceptInvite(TGroupType groupType, int64_t groupId, int64_t dstUserId) {
  MsgMonitor().LogSend(TApiLogText("GroupAcceptInvite")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nDstUserID", dstUserId)
                           .Text());
  ::GroupAcceptInvite(groupType, groupId, dstUserId);
}

void TGroupApi::GroupRefuseInvite(TGroupType groupType, int64_t groupId, int64_t dstUserId,
                                  const QString& reason) {
  MsgMonitor().LogSend(TApiLogText("GroupRefuseInvite")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nDstUserID", dstUserId)
                           .Str("szReason", reason)
                           .Text());
  ::GroupRefuseInvite(groupType, groupId, dstUserId, ApiWideToUtf8(reason).constData());
}

// The order is source group, target group, user: moving user 7 from 10 to 20 passes 10, 20, 7.
// Equal group ids are not filtered out here and reach the facade as they are.
void TGroupApi::GroupMoveUserTo(TGroupType groupType, int64_t fromGroupId, int64_t toGroupId,
                                int64_t userId) {
  MsgMonitor().LogSend(TApiLogText("GroupMoveUserTo")
                           .Int("nGroupType", groupType)
                           .Int("nFromGroupID", fromGroupId)
                           .Int("nToGroupID", toGroupId)
                           .Int("nUserID", userId)
                           .Text());
  ::GroupMoveUserTo(groupType, fromGroupId, toGroupId, userId);
}

// Keeps no paging position: fromIndex 20 with count 10 is handed over as 20 and 10, and the caller
// has to work out the next start. Neither number is range-checked here. OnGroupSearchReport serves
// the slot for search results.
void TGroupApi::GroupSearch(TGroupType groupType, const QString& keyword, int fromIndex, int count) {
  MsgMonitor().LogSend(TApiLogText("GroupSearch")
                           .Int("nGroupType", groupType)
                           .Str("szKeyword", keyword)
                           .Int("nFromIndex", fromIndex)
                           .Int("nCount", count)
                           .Text());
  ::GroupSearch(groupType, ApiWideToUtf8(keyword).constData(), fromIndex, count);
}

}  // namespace quarv
