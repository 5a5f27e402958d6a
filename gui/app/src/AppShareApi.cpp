/*
 * Carries application-sharing traffic between the facade's C interface and the program's message
 * objects. An incoming callback copies its arguments into a new message, logs the event and passes
 * the message to the monitor's Post. An outgoing request logs its arguments first, then converts
 * its strings to UTF-8 and calls the global function. No state is kept here; requests that name a
 * requester get an integer for it from CustomDataRegistry. The handlers have internal linkage, so
 * the facade can reach them only after RegisterCallbacks has passed it their addresses.
 */
#include "quarv/AppShareApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/QMsgMonitor.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

void OnAppShareImChatInvite(const char* szSessionID, long long nFromUserID, long long nHostUserID) {
  auto msg = std::make_unique<TAppShareImChatInviteMsg>();
  // ApiCText makes a copy, so the message does not depend on the caller's buffer after this
  // handler returns. A null pointer becomes an empty QString.
  msg->SessionID = ApiCText(szSessionID);
  msg->FromUserID = nFromUserID;
  msg->HostUserID = nHostUserID;
  MsgMonitor().LogRecv(TApiLogText("OnAppShareImChatInvite")
                           .Str("szSessionID", msg->SessionID)
                           .Int("nFromUserID", nFromUserID)
                           .Int("nHostUserID", nHostUserID)
                           .Text());
  // Posting comes last because it gives the message away: the log text above still reads
  // msg->SessionID, and msg must not be used after the move.
  MsgMonitor().Post(std::move(msg));
}

// The session events carry the session id alone.
template <class TMsg>
void PostAppShareSession(const char* callback, const char* szSessionID) {
  // TMsg must be default-constructible and have a SessionID member. The message type is what tells
  // receivers which event happened; the callback argument only names the log line.
  auto msg = std::make_unique<TMsg>();
  msg->SessionID = ApiCText(szSessionID);
  MsgMonitor().LogRecv(TApiLogText(callback).Str("szSessionID", msg->SessionID).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnAppShareImChatAccepted(const char* szSessionID) {
  PostAppShareSession<TAppShareImChatAcceptedMsg>("OnAppShareImChatAccepted", szSessionID);
}

void OnAppShareImChatRefused(const char* szSessionID) {
  PostAppShareSession<TAppShareImChatRefusedMsg>("OnAppShareImChatRefused", szSessionID);
}

void OnAppShareImChatClosed(const char* szSessionID) {
  PostAppShareSession<TAppShareImChatClosedMsg>("OnAppShareImChatClosed", szSessionID);
}

void OnAppShareImControlApply(const char* szSessionID) {
  PostAppShareSession<TAppShareImControlApplyMsg>("OnAppShareImControlApply", szSessionID);
}

void OnAppShareImControlAccepted(const char* szSessionID) {
  PostAppShareSession<TAppShareImControlAcceptedMsg>("OnAppShareImControlAccepted", szSessionID);
}

void OnAppShareImControlRefused(const char* szSessionID) {
  PostAppShareSession<TAppShareImControlRefusedMsg>("OnAppShareImControlRefused", szSessionID);
}

void OnAppShareImControlReleased(const char* szSessionID) {
  PostAppShareSession<TAppShareImControlReleasedMsg>("OnAppShareImControlReleased", szSessionID);
}

void OnAppShareControlDataReport(const char* szDeviceID, const char* szDataXml) {
  // Measured once and used for both the message and the log payload, so the two cover the same
  // bytes. The terminating zero is not counted: "<a/>" gives 4, and null gives 0.
  const qsizetype size = ApiCTextSize(szDataXml);
  auto msg = std::make_unique<TAppShareRecvControlDataMsg>();
  msg->DeviceID = ApiCText(szDeviceID);
  msg->SetData(szDataXml, size);
  // The log text shows only the address of the XML; its content goes along as the payload.
  MsgMonitor().LogRecv(TApiLogText("OnAppShareControlDataReport")
                           .Str("szDeviceID", msg->DeviceID)
                           .Ptr("szDataXml", szDataXml)
                           .Text(),
                       szDataXml, size);
  MsgMonitor().Post(std::move(msg));
}

void OnAppShareCreated(int nGroupType, long long nGroupID, long long nHostUserID, const char* szDeviceID) {
  auto msg = std::make_unique<TAppShareGroupCreatedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->HostUserID = nHostUserID;
  msg->DeviceID = ApiCText(szDeviceID);
  MsgMonitor().LogRecv(TApiLogText("OnAppShareCreated")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Int("nHostUserID", nHostUserID)
                           .Str("szDeviceID", msg->DeviceID)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Only the device id arrives here. A receiver that also needs the group or the host must have kept
// them from the creation event.
void OnAppShareDestroyed(const char* szDeviceID) {
  auto msg = std::make_unique<TAppShareGroupDestroyedMsg>();
  msg->DeviceID = ApiCText(szDeviceID);
  MsgMonitor().LogRecv(TApiLogText("OnAppShareDestroyed").Str("szDeviceID", msg->DeviceID).Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

namespace {

// The session requests take the session id alone.
void CallAppShareSession(const char* request, const char* sessionIdName, void (*exportFn)(const char*),
                         const QString& sessionId) {
  // Logged before the call, so the request is handed to the log ahead of any event that the call
  // sets off.
  MsgMonitor().LogSend(TApiLogText(request).Str(sessionIdName, sessionId).Text());
  // The temporary byte array lives until the end of this statement, so the pointer is valid during
  // the call and no longer. The other requests that pass strings rely on the same lifetime.
  exportFn(ApiWideToUtf8(sessionId).constData());
}

}  // namespace

// Fills a callback record on the stack and offers it to the facade. Returns false when the facade
// refuses it.
bool TAppShareApi::RegisterCallbacks() {
  AppShareCallbacks callbacks{};
  // Value-initialised, so a slot that is not assigned below holds null instead of an indeterminate
  // pointer.
  callbacks.cbSize = sizeof(AppShareCallbacks);
  MsgMonitor().LogSend(
      TApiLogText("AppShareRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  // The record's field names and the handler names differ in places, and the log shows the handler
  // names: OnAppShareRecvControlData, for example, is logged as OnAppShareControlDataReport.
  callbacks.OnAppShareChatInvite = &OnAppShareImChatInvite;
  // The session handlers share one signature, so the compiler accepts two of them swapped. Check
  // each field against its handler by hand when changing this list.
  callbacks.OnAppShareChatAccepted = &OnAppShareImChatAccepted;
  callbacks.OnAppShareChatRefused = &OnAppShareImChatRefused;
  callbacks.OnAppShareChatClosed = &OnAppShareImChatClosed;
  callbacks.OnAppShareControlApply = &OnAppShareImControlApply;
  callbacks.OnAppShareControlAccepted = &OnAppShareImControlAccepted;
  callbacks.OnAppShareControlRefused = &OnAppShareImControlRefused;
  callbacks.OnAppShareControlReleased = &OnAppShareImControlReleased;
  callbacks.OnAppShareRecvControlData = &OnAppShareControlDataReport;
  callbacks.OnAppShareCreated = &OnAppShareCreated;
  callbacks.OnAppShareDestroyed = &OnAppShareDestroyed;
  const bool registered = ::AppShareRegisterCallbacks(&callbacks);
  // Qt compiles this assertion out when QT_NO_DEBUG is defined; the return value is then the only
  // sign of a refusal.
  Q_ASSERT_X(registered, "TAppShareApi::RegisterCallbacks",
             "the facade refused the application-sharing callback record");
  return registered;
}

void TAppShareApi::AppShareInviteChat(const QString& sessionId, int64_t dstUserId, int64_t hostUserId,
                                      QObject* requester) {
  // The C function takes an integer, not a QObject pointer, so the requester is represented by its
  // registry id. It is looked up once, so the logged id and the sent id are the same.
  const int32_t customData = CustomDataRegistry::Instance().IdOf(requester);
  MsgMonitor().LogSend(TApiLogText("AppShareInviteChat")
                           .Str("szSessionID", sessionId)
                           .Int("nDstUserID", dstUserId)
                           .Int("nHostUserID", hostUserId)
                           .Int("nCustomData", customData)
                           .Text());
  ::AppShareInviteChat(ApiWideToUtf8(sessionId).constData(), dstUserId, hostUserId, customData);
}

// With session "s1" and id 7 the log line is "AppShareAcceptChat(szSessionID=s1, nCustomData=7",
// ending without a parenthesis.
void TAppShareApi::AppShareAcceptChat(const QString& sessionId, QObject* requester) {
  const int32_t customData = CustomDataRegistry::Instance().IdOf(requester);
  // The line as log readers know it: without its closing parenthesis.
  MsgMonitor().LogSend(TApiLogText("AppShareAcceptChat")
                           .Str("szSessionID", sessionId)
                           .Int("nCustomData", customData)
                           .Unclosed());
  ::AppShareAcceptChat(ApiWideToUtf8(sessionId).constData(), customData);
}

// The leading :: is required here and in the similar methods below: inside the class the plain
// name finds the static member, not the facade's global function.
void TAppShareApi::AppShareRefuseChat(const QString& sessionId) {
  CallAppShareSession("AppShareRefuseChat", "szSessionID", &::AppShareRefuseChat, sessionId);
}

void TAppShareApi::AppShareCancelChat(const QString& sessionId) {
  CallAppShareSession("AppShareCancelChat", "szSessionID", &::AppShareCancelChat, sessionId);
}

void TAppShareApi::AppShareCloseChat(const QString& sessionId) {
  // "szSesionID": the line as log readers know it.
  CallAppShareSession("AppShareCloseChat", "szSesionID", &::AppShareCloseChat, sessionId);
}

void TAppShareApi::AppShareApplyControl(const QString& sessionId) {
  CallAppShareSession("AppShareApplyControl", "szSessionID", &::AppShareApplyControl, sessionId);
}

void TAppShareApi::AppShareAcceptControl(const QString& sessionId) {
  CallAppShareSession("AppShareAcceptControl", "szSessionID", &::AppShareAcceptControl, sessionId);
}

void TAppShareApi::AppShareRefuseControl(const QString& sessionId) {
  CallAppShareSession("AppShareRefuseControl", "szSessionID", &::AppShareRefuseControl, sessionId);
}

// Logged with the class name in front, while the function called is AppShareReleaseControl. Search
// the log for the name as written here.
void TAppShareApi::ReleaseControl(const QString& sessionId) {
  CallAppShareSession("TAppShareApi.ReleaseControl", "szSessionID", &::AppShareReleaseControl, sessionId);
}

// The arguments are all numeric, so nothing is converted to UTF-8. The group type appears in the
// log as its number.
void TAppShareApi::AppShareCreate(TGroupType groupType, int64_t groupId, int processId, int monitorIndex) {
  MsgMonitor().LogSend(TApiLogText("AppShareCreate")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nProcessID", processId)
                           .Int("nMonitorIndex", monitorIndex)
                           .Text());
  ::AppShareCreate(groupType, groupId, processId, monitorIndex);
}

void TAppShareApi::AppShareDestroy(const QString& videoDeviceId) {
  MsgMonitor().LogSend(TApiLogText("AppShareDestroy").Str("szVideoDeviceID", videoDeviceId).Text());
  ::AppShareDestroy(ApiWideToUtf8(videoDeviceId).constData());
}

void TAppShareApi::SetLevel(const QString& videoDeviceId, int level) {
  MsgMonitor().LogSend(
      TApiLogText("TAppShareApi.SetLevel").Str("szVideoDeviceID", videoDeviceId).Int("nLevel", level).Text());
  ::AppShareSetLevel(ApiWideToUtf8(videoDeviceId).constData(), level);
}

void TAppShareApi::SetProcessID(const QString& videoDeviceId, int processId) {
  MsgMonitor().LogSend(TApiLogText("TAppShareApi.SetProcessID")
                           .Str("szVideoDeviceID", videoDeviceId)
                           .Int("nProcessID", processId)
                           .Text());
  ::AppShareSetProcessID(ApiWideToUtf8(videoDeviceId).constData(), processId);
}

// Combines a numeric group and host with a string device id, and sends the requester's registry id
// as the last argument.
void TAppShareApi::StartView(TGroupType groupType, int64_t groupId, int64_t hostUserId,
                             const QString& videoDeviceId, QObject* requester) {
  const int32_t customData = CustomDataRegistry::Instance().IdOf(requester);
  MsgMonitor().LogSend(TApiLogText("TAppShareApi.StartView")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nHostUserID", hostUserId)
                           .Str("szVideoDeviceID", videoDeviceId)
                           .Int("nCustomData", customData)
                           .Text());
  ::AppShareStartView(groupType, groupId, hostUserId, ApiWideToUtf8(videoDeviceId).constData(), customData);
}

// The XML is passed without a length, as a zero-terminated string, so ApiWideToUtf8 cuts it at an
// embedded zero. The log line is built from the original QString, not from the converted bytes.
// Unlike received control data, the XML is logged inside the text and not as a payload.
void TAppShareApi::SendControlData(const QString& videoDeviceId, const QString& dataXml) {
  MsgMonitor().LogSend(TApiLogText("TAppShareApi.SendControlData")
                           .Str("szVideoDeviceID", videoDeviceId)
                           .Str("szDataXml", dataXml)
                           .Text());
  ::AppShareSendControlData(ApiWideToUtf8(videoDeviceId).constData(), ApiWideToUtf8(dataXml).constData());
}

}  // namespace quarv
