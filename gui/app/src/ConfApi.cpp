/*
 * Bridges the conference part of the GUI and the C-style facade. Incoming events run through free
 * functions that build a typed message, log it and post it through MsgMonitor(); outgoing requests
 * run through TConfApi methods that log first and then call the global function of the same name.
 * RegisterCallbacks connects the incoming half and has to succeed before any event can arrive this
 * way. The code keeps no conference state of its own: IDs, times and XML pass through without
 * being checked or parsed. Larger XML lists are logged as a data block, with just their address in
 * the parameter list.
 */
#include "quarv/ConfApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/ConfMsgs.h"
#include "quarv/QMsgMonitor.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

// A failed entry is posted just like a successful one, so receivers must look at EnterResult
// before they use ConfXml.
void OnConfEnterResult(long long nConfID, long long nTime, const char* szConfXml, int nResult) {
  auto msg = std::make_unique<TConfMeEnterResultMsg>();
  msg->ConfID = nConfID;
  msg->TimeUTC = nTime;
  msg->ConfXml = ApiCText(szConfXml);
  msg->EnterResult = nResult;
  // Logging comes before Post because it reads msg->ConfXml, and msg gives up its object in the
  // std::move below. The same order is needed in the other handlers here that log a converted
  // field.
  MsgMonitor().LogRecv(TApiLogText("OnConfEnterResult")
                           .Int("nConfID", nConfID)
                           .Int("nTime", nTime)
                           .Str("szConfXml", msg->ConfXml)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Carries just the conference ID, with no result code; success or failure of the entry is reported
// by OnConfEnterResult.
void OnConfEnterConfEnd(long long nConfID) {
  auto msg = std::make_unique<TConfEnterConfEndMsg>();
  msg->ConfID = nConfID;
  MsgMonitor().LogRecv(TApiLogText("OnConfEnterConfEnd").Int("nConfID", nConfID).Text());
  MsgMonitor().Post(std::move(msg));
}

// Mind the argument order: user before time here, but time before user in OnConfMemberExit. All of
// them are long long, so a mix-up compiles silently and would post a timestamp as a user ID.
void OnConfMemberEnter(long long nConfID, long long nUserID, long long nTime, const char* szUserXml) {
  auto msg = std::make_unique<TConfMemberEnterMsg>();
  msg->ConfID = nConfID;
  msg->UserID = nUserID;
  msg->TimeUTC = nTime;
  msg->UserXml = ApiCText(szUserXml);
  MsgMonitor().LogRecv(TApiLogText("OnConfMemberEnter")
                           .Int("nConfID", nConfID)
                           .Int("nUserID", nUserID)
                           .Int("nTime", nTime)
                           .Str("szUserXml", msg->UserXml)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The order is conference, time, user, as the facade's callback type lays it down. For arguments
// (7, 1000, 42) the message gets TimeUTC 1000 and UserID 42.
void OnConfMemberExit(long long nConfID, long long nTime, long long nUserID) {
  auto msg = std::make_unique<TConfMemberExitMsg>();
  msg->ConfID = nConfID;
  msg->TimeUTC = nTime;
  msg->UserID = nUserID;
  MsgMonitor().LogRecv(TApiLogText("OnConfMemberExit")
                           .Int("nConfID", nConfID)
                           .Int("nTime", nTime)
                           .Int("nUserID", nUserID)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The event has no conference ID, so a receiver has to know from its own state which conference
// was left.
void OnConfKicked(int nReason) {
  auto msg = std::make_unique<TConfMeBeKickedMsg>();
  msg->Reason = nReason;
  MsgMonitor().LogRecv(TApiLogText("OnConfKicked").Int("nReason", nReason).Text());
  MsgMonitor().Post(std::move(msg));
}

// Both XML texts are converted and passed on unparsed; working out what the notice says is left to
// the receiver.
void OnConfNotify(const char* szConfXml, const char* szSrcUserXml) {
  auto msg = std::make_unique<TConfNotifyMsg>();
  msg->ConfXml = ApiCText(szConfXml);
  msg->SrcUserXml = ApiCText(szSrcUserXml);
  MsgMonitor().LogRecv(
      TApiLogText("OnConfNotify").Str("szConfXml", msg->ConfXml).Str("szSrcUserXml", msg->SrcUserXml).Text());
  MsgMonitor().Post(std::move(msg));
}

// The message is a bare signal: its type is the whole content, so receivers have to tell it apart
// by class.
void OnConfAllSpeakMuted() {
  auto msg = std::make_unique<TConfAllSpeakMutedMsg>();
  MsgMonitor().LogRecv(TApiLogText("OnConfAllSpeakMuted").Text());
  MsgMonitor().Post(std::move(msg));
}

void OnConfChairChanged(long long nConfID, long long nNewChairID) {
  auto msg = std::make_unique<TConfChairChangedMsg>();
  msg->ConfID = nConfID;
  msg->NewChairID = nNewChairID;
  MsgMonitor().LogRecv(
      TApiLogText("OnConfChairChanged").Int("nConfID", nConfID).Int("nNewChairID", nNewChairID).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnConfApplyPermission(long long nUserID, int nPermissionType) {
  auto msg = std::make_unique<TConfApplyPermissionMsg>();
  msg->UserID = nUserID;
  msg->PermissionType = nPermissionType;
  MsgMonitor().LogRecv(TApiLogText("OnConfApplyPermission")
                           .Int("nUserID", nUserID)
                           .Int("nPermissionType", nPermissionType)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Despite the name, this does not by itself mean yes. The handler posts for every
// nPermissionStatus value, so the receiver must read PermissionStatus to learn the decision.
void OnConfPermissionGranted(long long nUserID, int nPermissionType, int nPermissionStatus) {
  auto msg = std::make_unique<TConfPermissionGrantedMsg>();
  msg->UserID = nUserID;
  msg->PermissionType = nPermissionType;
  msg->PermissionStatus = nPermissionStatus;
  MsgMonitor().LogRecv(TApiLogText("OnConfPermissionGranted")
                           .Int("nUserID", nUserID)
                           .Int("nPermissionType", nPermissionType)
                           .Int("nPermissionStatus", nPermissionStatus)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

void OnConfSyncVideoOpened(const char* szVideosXml) {
  // Measured once and used for both the message and the log, so the two cover the same number of
  // bytes.
  const qsizetype size = ApiCTextSize(szVideosXml);
  auto msg = std::make_unique<TConfSyncVideoToPCOpenedMsg>();
  // The list is kept as raw bytes through SetData instead of being converted to a text field, so
  // the receiver does the decoding.
  msg->SetData(szVideosXml, size);
  MsgMonitor().LogRecv(TApiLogText("OnConfSyncVideoOpened").Ptr("szVideosXml", szVideosXml).Text(),
                       szVideosXml, size);
  MsgMonitor().Post(std::move(msg));
}

// Device ID and position are both plain C strings in neighbouring parameters. Keep their order in
// step with the facade's callback type, since the compiler would accept them swapped.
void OnConfSyncVideoPosChanged(long long nDstUserID, const char* szDeviceID, const char* szPositionXml) {
  auto msg = std::make_unique<TConfSyncVideoPosToPCChangedMsg>();
  msg->DstUserID = nDstUserID;
  msg->DeviceID = ApiCText(szDeviceID);
  msg->PositionXml = ApiCText(szPositionXml);
  MsgMonitor().LogRecv(TApiLogText("OnConfSyncVideoPosChanged")
                           .Int("nDstUserID", nDstUserID)
                           .Str("szDeviceID", msg->DeviceID)
                           .Str("szPositionXml", msg->PositionXml)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The user ID and the device ID are posted together, so one user's several devices can be told
// apart.
void OnConfSyncVideoCanceled(long long nUserID, const char* szDeviceID) {
  auto msg = std::make_unique<TConfSyncVideoToPCCanceledMsg>();
  msg->UserID = nUserID;
  msg->DeviceID = ApiCText(szDeviceID);
  MsgMonitor().LogRecv(
      TApiLogText("OnConfSyncVideoCanceled").Int("nUserID", nUserID).Str("szDeviceID", msg->DeviceID).Text());
  MsgMonitor().Post(std::move(msg));
}

// Works like OnConfSyncVideoOpened but posts a different message class. That class is the only
// thing telling the receiver that the list concerns mobile devices, so the two handlers cannot be
// merged without adding a marker.
void OnConfSyncVideoToMobileOpened(const char* szVideosXml) {
  const qsizetype size = ApiCTextSize(szVideosXml);
  auto msg = std::make_unique<TConfSyncVideoToMobileOpenedMsg>();
  msg->SetData(szVideosXml, size);
  MsgMonitor().LogRecv(TApiLogText("OnConfSyncVideoToMobileOpened").Ptr("szVideosXml", szVideosXml).Text(),
                       szVideosXml, size);
  MsgMonitor().Post(std::move(msg));
}

// Has the same signature as OnConfSyncVideoCanceled; the message class again carries the
// difference between the two targets.
void OnConfSyncVideoToMobileCanceled(long long nUserID, const char* szDeviceID) {
  auto msg = std::make_unique<TConfSyncVideoToMobileCanceledMsg>();
  msg->UserID = nUserID;
  msg->DeviceID = ApiCText(szDeviceID);
  MsgMonitor().LogRecv(TApiLogText("OnConfSyncVideoToMobileCanceled")
                           .Int("nUserID", nUserID)
                           .Str("szDeviceID", msg->DeviceID)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

void OnConfServerConnected() {
  auto msg = std::make_unique<TConfServerConnectedMsg>();
  MsgMonitor().LogRecv(TApiLogText("OnConfServerConnected").Text());
  MsgMonitor().Post(std::move(msg));
}

void OnConfServerDisconnected() {
  auto msg = std::make_unique<TConfServerDisconnectedMsg>();
  MsgMonitor().LogRecv(TApiLogText("OnConfServerDisconnected").Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

bool TConfApi::RegisterCallbacks() {
  // Zeroing the record makes every slot null until it is assigned, so a callback added to the
  // struct but not wired up below stays null.
  ConfCallbacks callbacks{};
  callbacks.cbSize = sizeof(ConfCallbacks);
  // Logged before the pointers are filled in, which loses nothing because the entry shows only the
  // record size.
  MsgMonitor().LogSend(TApiLogText("ConfRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  // Slot names and handler names do not match everywhere: OnConfEnter takes OnConfEnterResult, and
  // OnConfMuted takes OnConfAllSpeakMuted. Check both sides when tracing an event.
  callbacks.OnConfEnter = &OnConfEnterResult;
  callbacks.OnConfEnterEnd = &OnConfEnterConfEnd;
  callbacks.OnConfMemberEnter = &OnConfMemberEnter;
  callbacks.OnConfMemberExit = &OnConfMemberExit;
  callbacks.OnConfKicked = &OnConfKicked;
  callbacks.OnConfNotify = &OnConfNotify;
  callbacks.OnConfMuted = &OnConfAllSpeakMuted;
  callbacks.OnConfChairChanged = &OnConfChairChanged;
  callbacks.OnConfPermissionApply = &OnConfApplyPermission;
  callbacks.OnConfPermissionGranted = &OnConfPermissionGranted;
  // Take care from here on, because several handlers share a signature. The two Opened handlers,
  // the two Canceled handlers, and the connected, disconnected and muted handlers could each be
  // swapped within their group without a compiler error, and events would then be posted as the
  // wrong message class.
  callbacks.OnConfSyncVideoOpened = &OnConfSyncVideoOpened;
  callbacks.OnConfSyncVideoPositionChanged = &OnConfSyncVideoPosChanged;
  callbacks.OnConfSyncVideoCanceled = &OnConfSyncVideoCanceled;
  callbacks.OnConfSyncVideoToMobileOpened = &OnConfSyncVideoToMobileOpened;
  callbacks.OnConfSyncVideoToMobileCanceled = &OnConfSyncVideoToMobileCanceled;
  callbacks.OnConfServerConnected = &OnConfServerConnected;
  callbacks.OnConfServerDisconnected = &OnConfServerDisconnected;
  // The record is a local variable, so the address given to the facade is valid only until this
  // method returns.
  const bool registered = ::ConfRegisterCallbacks(&callbacks);
  // In a debug build a refusal stops the program here. With QT_NO_DEBUG the check disappears and
  // the returned false is the only sign.
  Q_ASSERT_X(registered, "TConfApi::RegisterCallbacks", "the facade refused the conference callback record");
  return registered;
}

// The log entry is written before the facade call, so anything the facade reports during that call
// is logged after its request. The :: is essential: an unqualified ConfEnter(confId) would match
// this method and recurse without end.
void TConfApi::ConfEnter(int64_t confId) {
  MsgMonitor().LogSend(TApiLogText("ConfEnter").Int("nConfID", confId).Text());
  ::ConfEnter(confId);
}

// userId and groupId are neighbours of the same integer type, so exchanging them compiles. Keep
// the order the same in the signature, the log entry and the facade call.
void TConfApi::ConfQuickEnter(int ueType, const QString& user, int64_t userId, int64_t groupId,
                              int userRole) {
  MsgMonitor().LogSend(TApiLogText("ConfQuickEnter")
                           .Int("nUEType", ueType)
                           .Str("szUser", user)
                           .Int("nUserID", userId)
                           .Int("nGroupID", groupId)
                           .Int("nUserRole", userRole)
                           .Text());
  ::ConfQuickEnter(ueType, ApiWideToUtf8(user).constData(), userId, groupId, userRole);
}

void TConfApi::ConfResume(const QString& confXml, const QString& usersXml) {
  // Held in a named variable because three uses need the same buffer: the logged address, the
  // logged data and the facade argument. A temporary would already be destroyed by the time the
  // facade is called.
  const QByteArray usersXmlUtf8 = ApiWideToUtf8(usersXml);
  // The two texts are logged differently: confXml appears in full within the parameter list, while
  // the user list appears as an address there and as bytes in the data block.
  MsgMonitor().LogSend(
      TApiLogText("ConfResume").Str("szConfXml", confXml).Ptr("szUsersXml", usersXmlUtf8.constData()).Text(),
      usersXmlUtf8.constData(), usersXmlUtf8.size());
  ::ConfResume(ApiWideToUtf8(confXml).constData(), usersXmlUtf8.constData());
}

void TConfApi::ConfExit(int64_t confId) {
  MsgMonitor().LogSend(TApiLogText("ConfExit").Int("nConfID", confId).Text());
  ::ConfExit(confId);
}

// Takes a group ID, whereas ConfEnter and ConfExit take a conference ID. Both are int64_t, so the
// compiler will not catch the wrong one.
void TConfApi::ConfEnumMembers(int64_t groupId) {
  MsgMonitor().LogSend(TApiLogText("ConfEnumMembers").Int("nGroupID", groupId).Text());
  ::ConfEnumMembers(groupId);
}

void TConfApi::ConfKickUser(int64_t userId) {
  MsgMonitor().LogSend(TApiLogText("ConfKickUser").Int("nUserID", userId).Text());
  ::ConfKickUser(userId);
}

// The group comes first and the new chair second; OnConfChairChanged later names a conference ID
// and the chair instead of the group.
void TConfApi::ConfChangeChair(int64_t groupId, int64_t newChairUserId) {
  MsgMonitor().LogSend(
      TApiLogText("ConfChangeChair").Int("nGroupID", groupId).Int("nNewChairUserID", newChairUserId).Text());
  ::ConfChangeChair(groupId, newChairUserId);
}

// Names no user, while OnConfApplyPermission, which brings an application in, does carry the
// applicant's ID.
void TConfApi::ConfApplyPermission(int type) {
  MsgMonitor().LogSend(TApiLogText("ConfApplyPermission").Int("nType", type).Text());
  ::ConfApplyPermission(type);
}

void TConfApi::ConfReleasePermission(int type) {
  MsgMonitor().LogSend(TApiLogText("ConfReleasePermission").Int("nType", type).Text());
  ::ConfReleasePermission(type);
}

// One method covers every outcome: status is passed on unchanged, so a refusal, too, would have to
// be expressed through its value and not through a separate call.
void TConfApi::ConfGrantPermission(int64_t userId, int type, int status) {
  MsgMonitor().LogSend(TApiLogText("ConfGrantPermission")
                           .Int("nUserID", userId)
                           .Int("nType", type)
                           .Int("nStatus", status)
                           .Text());
  ::ConfGrantPermission(userId, type, status);
}

void TConfApi::ConfMute() {
  MsgMonitor().LogSend(TApiLogText("ConfMute").Text());
  ::ConfMute();
}

void TConfApi::ConfOpenSyncVideo(int64_t groupId, const QString& videosXml) {
  // Kept alive to the end of the method, so the address written to the log is the one the facade
  // receives.
  const QByteArray videosXmlUtf8 = ApiWideToUtf8(videosXml);
  MsgMonitor().LogSend(TApiLogText("ConfOpenSyncVideo")
                           .Int("nGroupID", groupId)
                           .Ptr("szVideosXml", videosXmlUtf8.constData())
                           .Text(),
                       videosXmlUtf8.constData(), videosXmlUtf8.size());
  ::ConfOpenSyncVideo(groupId, videosXmlUtf8.constData());
}

// Takes a user and a device but no group, unlike the open and cancel calls around it. Both strings
// become temporaries that last until the facade call returns.
void TConfApi::ConfChangeSyncVideoPosition(int64_t userId, const QString& deviceId,
                                           const QString& positionXml) {
  MsgMonitor().LogSend(TApiLogText("ConfChangeSyncVideoPosition")
                           .Int("nUserID", userId)
                           .Str("szDeviceID", deviceId)
                           .Str("szPositionXml", positionXml)
                           .Text());
  ::ConfChangeSyncVideoPosition(userId, ApiWideToUtf8(deviceId).constData(),
                                ApiWideToUtf8(positionXml).constData());
}

// Group, user and device are all needed to name the video to cancel; the first two share a type,
// so their order must be watched.
void TConfApi::ConfCancelSyncVideo(int64_t groupId, int64_t userId, const QString& deviceId) {
  MsgMonitor().LogSend(TApiLogText("ConfCancelSyncVideo")
                           .Int("nGroupID", groupId)
                           .Int("nUserID", userId)
                           .Str("szDeviceID", deviceId)
                           .Text());
  ::ConfCancelSyncVideo(groupId, userId, ApiWideToUtf8(deviceId).constData());
}

// Same steps as ConfOpenSyncVideo with a different facade target. A change to how the list is
// encoded or logged should normally be made in both.
void TConfApi::ConfOpenSyncVideoToMobile(int64_t groupId, const QString& videosXml) {
  const QByteArray videosXmlUtf8 = ApiWideToUtf8(videosXml);
  MsgMonitor().LogSend(TApiLogText("ConfOpenSyncVideoToMobile")
                           .Int("nGroupID", groupId)
                           .Ptr("szVideosXml", videosXmlUtf8.constData())
                           .Text(),
                       videosXmlUtf8.constData(), videosXmlUtf8.size());
  ::ConfOpenSyncVideoToMobile(groupId, videosXmlUtf8.constData());
}

// The mobile counterpart of ConfCancelSyncVideo with identical parameters, so calling the wrong
// one of the two compiles without complaint.
void TConfApi::ConfCancelSyncVideoToMobile(int64_t groupId, int64_t userId, const QString& deviceId) {
  MsgMonitor().LogSend(TApiLogText("ConfCancelSyncVideoToMobile")
                           .Int("nGroupID", groupId)
                           .Int("nUserID", userId)
                           .Str("szDeviceID", deviceId)
                           .Text());
  ::ConfCancelSyncVideoToMobile(groupId, userId, ApiWideToUtf8(deviceId).constData());
}

}  // namespace quarv
