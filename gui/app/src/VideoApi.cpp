/*
 * Links the application's video features to the facade: device lists, calls, views, capture
 * settings, text overlays and camera control. Requests are logged, converted to UTF-8 and passed
 * to global functions; callbacks become messages that are logged, with one exception, and then
 * posted. Requests tied to a view or another QObject do not pass the object itself but an int32_t
 * id from CustomDataRegistry, and several callbacks carry a custom data value back into their
 * message. RegisterCallbacks has to run before any of those messages can appear.
 */
#include "quarv/VideoApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/VideoMsgs.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

void OnVideoEnumDevice(const char* szDevicesXml, int nCustomData) {
  // The size is measured once and used twice, so the message and the log are given the same extent
  // of text.
  const qsizetype size = ApiCTextSize(szDevicesXml);
  auto msg = std::make_unique<TVideoEnumDeviceMsg>();
  msg->CustomData = nCustomData;
  msg->SetData(szDevicesXml, size);
  // Ptr puts just the pointer in the line itself. The XML goes to LogRecv separately with its
  // size, which keeps a long device list out of the formatted arguments.
  MsgMonitor().LogRecv(TApiLogText("OnVideoEnumDevice")
                           .Ptr("szDevicesXml", szDevicesXml)
                           .Int("nCustomData", nCustomData)
                           .Text(),
                       szDevicesXml, size);
  MsgMonitor().Post(std::move(msg));
}

// Has no custom data, unlike OnVideoEnumDevice: the list is tied to a user by UserID and not to an
// object that asked for it.
void OnVideoUserDevicesReport(long long nUserID, const char* szVideosXml) {
  const qsizetype size = ApiCTextSize(szVideosXml);
  auto msg = std::make_unique<TVideoUserDevicesReportMsg>();
  msg->UserID = nUserID;
  msg->SetData(szVideosXml, size);
  MsgMonitor().LogRecv(
      TApiLogText("OnVideoUserDevicesReport").Int("nUserID", nUserID).Ptr("szVideosXml", szVideosXml).Text(),
      szVideosXml, size);
  MsgMonitor().Post(std::move(msg));
}

// The five call events carry the same items.
template <class TMsg>
void PostVideoImChat(const char* callback, const char* szSessionID, long long nFromUserID,
                     const char* szDeviceID) {
  // TMsg can be any message type that has SessionID, FromUserID and DeviceID fields and that Post
  // accepts. A type lacking one of them fails to compile when a handler below names it.
  auto msg = std::make_unique<TMsg>();
  msg->SessionID = ApiCText(szSessionID);
  msg->FromUserID = nFromUserID;
  msg->DeviceID = ApiCText(szDeviceID);
  // The log reads SessionID and DeviceID out of the message, so this has to stay ahead of the move
  // into Post.
  MsgMonitor().LogRecv(TApiLogText(callback)
                           .Str("szSessionID", msg->SessionID)
                           .Int("nFromUserID", nFromUserID)
                           .Str("szDeviceID", msg->DeviceID)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The name is passed as text because the template cannot derive it from TMsg. Handler, message
// type and text therefore have to agree by hand; a wrong text would compile and mislead log
// readers.
void OnVideoImChatInvite(const char* szSessionID, long long nFromUserID, const char* szDeviceID) {
  PostVideoImChat<TVideoImChatInviteMsg>("OnVideoImChatInvite", szSessionID, nFromUserID, szDeviceID);
}

void OnVideoImChatAccepted(const char* szSessionID, long long nFromUserID, const char* szDeviceID) {
  PostVideoImChat<TVideoImChatAcceptedMsg>("OnVideoImChatAccepted", szSessionID, nFromUserID, szDeviceID);
}

void OnVideoImChatRefused(const char* szSessionID, long long nFromUserID, const char* szDeviceID) {
  PostVideoImChat<TVideoImChatRefusedMsg>("OnVideoImChatRefused", szSessionID, nFromUserID, szDeviceID);
}

void OnVideoImChating(const char* szSessionID, long long nFromUserID, const char* szDeviceID) {
  PostVideoImChat<TVideoImChatingMsg>("OnVideoImChating", szSessionID, nFromUserID, szDeviceID);
}

void OnVideoImChatClosed(const char* szSessionID, long long nFromUserID, const char* szDeviceID) {
  PostVideoImChat<TVideoImChatClosedMsg>("OnVideoImChatClosed", szSessionID, nFromUserID, szDeviceID);
}

void OnVideoCreateWindowEnd(const char* szDeviceID, void* nCustomData, void* nViewWindow) {
  auto msg = std::make_unique<TVideoCreateWindowEndMsg>();
  msg->DeviceID = ApiCText(szDeviceID);
  // Both void* arguments are treated as numbers and not dereferenced here. ApiPointerSizedId turns
  // them into ids, and the log prints those converted values, so the line matches what the
  // receiver finds in the message.
  msg->CustomData = ApiPointerSizedId(nCustomData);
  msg->VideoWindow = ApiPointerSizedId(nViewWindow);
  MsgMonitor().LogRecv(TApiLogText("OnVideoCreateWindowEnd")
                           .Str("szDeviceID", msg->DeviceID)
                           .Int("nCustomData", msg->CustomData)
                           .Int("nViewWindow", msg->VideoWindow)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// There is no device id, so CustomData is the one field that tells the receiver which view the
// width and height belong to.
void OnVideoRenderSizeReport(void* nCustomData, int nVideoWidth, int nVideoHeight) {
  auto msg = std::make_unique<TVideoRenderSizeReportMsg>();
  msg->CustomData = ApiPointerSizedId(nCustomData);
  msg->VideoWidth = nVideoWidth;
  msg->VideoHeight = nVideoHeight;
  MsgMonitor().LogRecv(TApiLogText("OnVideoRenderSizeReport")
                           .Int("nCustomData", msg->CustomData)
                           .Int("nVideoWidth", nVideoWidth)
                           .Int("nVideoHeight", nVideoHeight)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

void OnVideoRenderTypeReport(void* nCustomData, int nRenderTyp) {
  auto msg = std::make_unique<TVideoRenderTypeReportMsg>();
  msg->CustomData = ApiPointerSizedId(nCustomData);
  msg->RenderType = nRenderTyp;
  // "nRenderTyp": the line as log readers know it.
  MsgMonitor().LogRecv(TApiLogText("OnVideoRenderTypeReport")
                           .Int("nCustomData", msg->CustomData)
                           .Int("nRenderTyp", nRenderTyp)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The exception among the video handlers: it posts the rate without writing a LogRecv line. A
// missing line in the log therefore does not mean that no report came in.
void OnVideoBitRateReport(void* nCustomData, int nKbps) {
  auto msg = std::make_unique<TVideoBitRateReportMsg>();
  msg->CustomData = ApiPointerSizedId(nCustomData);
  msg->Kbps = nKbps;
  MsgMonitor().Post(std::move(msg));
}

// Identifies the source by device id and not by custom data, so a receiver has to match it against
// the device and not against a view.
void OnVideoCaptureError(const char* szDeviceID, int nError) {
  auto msg = std::make_unique<TVideoCaptureErrorMsg>();
  msg->DeviceID = ApiCText(szDeviceID);
  msg->Error = nError;
  MsgMonitor().LogRecv(
      TApiLogText("OnVideoCaptureError").Str("szDeviceID", msg->DeviceID).Int("nError", nError).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnVideoTextSettingsReport(const char* szDeviceID, int nTextType, const char* szText, int nEnabled,
                               const char* szParamsXml) {
  // Only szParamsXml is measured, because it travels as the message's data block. The device id
  // and szText go into ordinary fields through ApiCText and need no size here.
  const qsizetype size = ApiCTextSize(szParamsXml);
  auto msg = std::make_unique<TVideoTextSettingsReportMsg>();
  msg->DeviceID = ApiCText(szDeviceID);
  msg->TextType = nTextType;
  msg->Text = ApiCText(szText);
  msg->Enabled = nEnabled;
  msg->SetData(szParamsXml, size);
  // The line mixes both styles: short texts are written out with Str, while the XML appears as a
  // pointer, with its content passed after the text.
  MsgMonitor().LogRecv(TApiLogText("OnVideoTextSettingsReport")
                           .Str("szDeviceID", msg->DeviceID)
                           .Int("nTextType", nTextType)
                           .Str("szText", msg->Text)
                           .Int("nEnabled", nEnabled)
                           .Ptr("szParamsXml", szParamsXml)
                           .Text(),
                       szParamsXml, size);
  MsgMonitor().Post(std::move(msg));
}

// The presets go into the data block, while DeviceID says which camera they belong to; a receiver
// needs both parts of the message.
void OnVideoCamCtrlPresetsReport(const char* szDeviceID, const char* szPresetsXml) {
  const qsizetype size = ApiCTextSize(szPresetsXml);
  auto msg = std::make_unique<TVideoCamCtrlPresetsReportMsg>();
  msg->DeviceID = ApiCText(szDeviceID);
  msg->SetData(szPresetsXml, size);
  MsgMonitor().LogRecv(TApiLogText("OnVideoCamCtrlPresetsReport")
                           .Str("szDeviceID", msg->DeviceID)
                           .Ptr("szPresetsXml", szPresetsXml)
                           .Text(),
                       szPresetsXml, size);
  MsgMonitor().Post(std::move(msg));
}

// The commands are stored as a text field, not as a data block, so the log line shows them in
// full. CamType and not a device id says what they apply to.
void OnVideoCamCtrlCommandsReport(int nCamType, const char* szCommands) {
  auto msg = std::make_unique<TVideoCamCtrlCommandsReportMsg>();
  msg->CamType = nCamType;
  msg->Commands = ApiCText(szCommands);
  MsgMonitor().LogRecv(TApiLogText("OnVideoCamCtrlCommandsReport")
                           .Int("nCamType", nCamType)
                           .Str("szCommands", msg->Commands)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The message holds no device id or camera type. If type changes for two devices both used comm 2,
// two results with Comm 2 could not be told apart from their contents.
void OnVideoCamCtrlSetTypeResult(int nComm, int nResult) {
  auto msg = std::make_unique<TVideoCamCtrlSetTypeResultMsg>();
  msg->Comm = nComm;
  msg->SetResult = nResult;
  MsgMonitor().LogRecv(
      TApiLogText("OnVideoCamCtrlSetTypeResult").Int("nComm", nComm).Int("nResult", nResult).Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

namespace {

// The five call requests take the same arguments.
void CallVideoChat(const char* request, void (*exportFn)(const char*, long long, const char*),
                   const QString& sessionId, int64_t userId, const QString& deviceId) {
  MsgMonitor().LogSend(TApiLogText(request)
                           .Str("szSessionID", sessionId)
                           .Int("nUserID", userId)
                           .Str("szDeviceID", deviceId)
                           .Text());
  // Both UTF-8 temporaries last until this statement ends, so the two pointers are valid together
  // during the call. Storing either pointer in a variable first would leave it dangling.
  exportFn(ApiWideToUtf8(sessionId).constData(), userId, ApiWideToUtf8(deviceId).constData());
}

// Opening and closing a device into a view take the same arguments; the
// opening's line, as log readers know it, has no closing parenthesis.
void CallVideoDevice(const char* request, bool closedLine,
                     void (*exportFn)(int, long long, int, long long, const char*, int), TGroupType groupType,
                     int64_t groupId, int videoType, int64_t userId, const QString& deviceId,
                     QObject* requester) {
  // The exported function takes an int, which cannot hold a 64-bit object address, so the registry
  // supplies an id for the requester. It is fetched once so that the log and the call use the same
  // number.
  const int32_t customData = CustomDataRegistry::Instance().IdOf(requester);
  // Kept as a named object because the line can be finished in two ways, and closedLine decides
  // which one below.
  const TApiLogText text = TApiLogText(request)
                               .Int("nGroupType", groupType)
                               .Int("nGroupID", groupId)
                               .Int("nVideoType", videoType)
                               .Int("nUserID", userId)
                               .Str("szDeviceID", deviceId)
                               .Int("nCustomData", customData);
  // closedLine affects the log text alone; the call that follows is the same for opening and
  // closing.
  MsgMonitor().LogSend(closedLine ? text.Text() : text.Unclosed());
  exportFn(groupType, groupId, videoType, userId, ApiWideToUtf8(deviceId).constData(), customData);
}

}  // namespace

bool TVideoApi::RegisterCallbacks() {
  // Zeroing the record first means that a slot left out of the list below is null when the facade
  // receives it.
  VideoCallbacks callbacks{};
  callbacks.cbSize = sizeof(VideoCallbacks);
  MsgMonitor().LogSend(
      TApiLogText("VideoRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  // The slot names do not match the handler names throughout: OnVideoWindowSet, for example, takes
  // OnVideoCreateWindowEnd. The five chat slots share one type, so exchanging two of them would
  // compile and deliver the wrong message.
  callbacks.OnVideoEnumDevices = &OnVideoEnumDevice;
  callbacks.OnVideoUserDevices = &OnVideoUserDevicesReport;
  callbacks.OnVideoChatInvite = &OnVideoImChatInvite;
  callbacks.OnVideoChatAccepted = &OnVideoImChatAccepted;
  callbacks.OnVideoChatRefused = &OnVideoImChatRefused;
  callbacks.OnVideoChating = &OnVideoImChating;
  callbacks.OnVideoChatClosed = &OnVideoImChatClosed;
  callbacks.OnVideoWindowSet = &OnVideoCreateWindowEnd;
  callbacks.OnVideoSizeReport = &OnVideoRenderSizeReport;
  callbacks.OnVideoRenderTypeReport = &OnVideoRenderTypeReport;
  callbacks.OnVideoBitRateReport = &OnVideoBitRateReport;
  callbacks.OnVideoCaptureError = &OnVideoCaptureError;
  callbacks.OnVideoTextSettingsReport = &OnVideoTextSettingsReport;
  callbacks.OnVideoCamCtrlPresetsReport = &OnVideoCamCtrlPresetsReport;
  callbacks.OnVideoCamCtrlCommandsReport = &OnVideoCamCtrlCommandsReport;
  callbacks.OnVideoCamCtrlSetTypeResult = &OnVideoCamCtrlSetTypeResult;
  const bool registered = ::VideoRegisterCallbacks(&callbacks);
  // With Qt assertions compiled out, nothing stops here on a refusal and the caller learns of it
  // from the return value.
  Q_ASSERT_X(registered, "TVideoApi::RegisterCallbacks", "the facade refused the video callback record");
  return registered;
}

// The list does not come back from this call. It arrives in a TVideoEnumDeviceMsg, whose
// CustomData field is there to be compared with a requester's id.
void TVideoApi::VideoEnumDevices(QObject* requester) {
  const int32_t customData = CustomDataRegistry::Instance().IdOf(requester);
  MsgMonitor().LogSend(TApiLogText("VideoEnumDevices").Int("nCustomData", customData).Text());
  ::VideoEnumDevices(customData);
}

void TVideoApi::VideoSetDefaultDevice(const QString& deviceId) {
  // The label is ADeviceID here, not the szDeviceID used by the other device requests, so a log
  // search by label needs both.
  MsgMonitor().LogSend(TApiLogText("VideoSetDefaultDevice").Str("ADeviceID", deviceId).Text());
  ::VideoSetDefaultDevice(ApiWideToUtf8(deviceId).constData());
}

// inUse is an int and is forwarded as it is, not reduced to 0 or 1.
void TVideoApi::VideoEnableDevice(const QString& deviceId, int inUse) {
  MsgMonitor().LogSend(
      TApiLogText("VideoEnableDevice").Str("szDeviceID", deviceId).Int("nInUse", inUse).Text());
  ::VideoEnableDevice(ApiWideToUtf8(deviceId).constData(), inUse);
}

// This and the next four methods differ just in the text and the function they pass on. Both have
// to change together, since the five functions have the same type and a mix-up would compile.
void TVideoApi::VideoInviteChat(const QString& sessionId, int64_t userId, const QString& deviceId) {
  CallVideoChat("VideoInviteChat", &::VideoInviteChat, sessionId, userId, deviceId);
}

void TVideoApi::VideoAcceptChat(const QString& sessionId, int64_t userId, const QString& deviceId) {
  CallVideoChat("VideoAcceptChat", &::VideoAcceptChat, sessionId, userId, deviceId);
}

void TVideoApi::VideoRefuseChat(const QString& sessionId, int64_t userId, const QString& deviceId) {
  CallVideoChat("VideoRefuseChat", &::VideoRefuseChat, sessionId, userId, deviceId);
}

void TVideoApi::VideoCloseChat(const QString& sessionId, int64_t userId, const QString& deviceId) {
  CallVideoChat("VideoCloseChat", &::VideoCloseChat, sessionId, userId, deviceId);
}

void TVideoApi::VideoCancelChat(const QString& sessionId, int64_t userId, const QString& deviceId) {
  CallVideoChat("VideoCancelChat", &::VideoCancelChat, sessionId, userId, deviceId);
}

// Passes false for closedLine, and VideoCloseDevice passes true. Swapping the two would change the
// log format, not the behaviour of the call.
void TVideoApi::VideoOpenDevice(TGroupType groupType, int64_t groupId, int videoType, int64_t userId,
                                const QString& deviceId, QObject* requester) {
  CallVideoDevice("VideoOpenDevice", false, &::VideoOpenDevice, groupType, groupId, videoType, userId,
                  deviceId, requester);
}

void TVideoApi::VideoCloseDevice(TGroupType groupType, int64_t groupId, int videoType, int64_t userId,
                                 const QString& deviceId, QObject* requester) {
  CallVideoDevice("VideoCloseDevice", true, &::VideoCloseDevice, groupType, groupId, videoType, userId,
                  deviceId, requester);
}

void TVideoApi::VideoSetDefaultRenderType(int renderType) {
  MsgMonitor().LogSend(TApiLogText("VideoSetDefaultRenderType").Int("nRenderType", renderType).Text());
  ::VideoSetDefaultRenderType(renderType);
}

// Applies to one requester through its id, whereas VideoSetDefaultRenderType names no object at
// all.
void TVideoApi::VideoSetRenderType(QObject* requester, int renderType) {
  const int32_t customData = CustomDataRegistry::Instance().IdOf(requester);
  MsgMonitor().LogSend(
      TApiLogText("VideoSetRenderType").Int("nCustomData", customData).Int("nRenderType", renderType).Text());
  ::VideoSetRenderType(customData, renderType);
}

// The four numbers are forwarded unchecked and in this order: 640, 480, 15, 300 means width 640,
// height 480, frame rate 15 and bit rate 300. All are int, so the compiler would not notice a
// swap.
void TVideoApi::VideoSetLocalCapParam(const QString& deviceId, int videoWidth, int videoHeight, int frameRate,
                                      int bitRate) {
  MsgMonitor().LogSend(TApiLogText("VideoSetLocalCapParam")
                           .Str("szDeviceID", deviceId)
                           .Int("nVideoWidth", videoWidth)
                           .Int("nVideoHeight", videoHeight)
                           .Int("nFrameRate", frameRate)
                           .Int("nBitRate", bitRate)
                           .Text());
  ::VideoSetLocalCapParam(ApiWideToUtf8(deviceId).constData(), videoWidth, videoHeight, frameRate, bitRate);
}

// Takes the same arguments as the local variant but calls a different function, so a change to the
// parameter list usually concerns both.
void TVideoApi::VideoSetRemoteCapParam(const QString& deviceId, int videoWidth, int videoHeight,
                                       int frameRate, int bitRate) {
  MsgMonitor().LogSend(TApiLogText("VideoSetRemoteCapParam")
                           .Str("szDeviceID", deviceId)
                           .Int("nVideoWidth", videoWidth)
                           .Int("nVideoHeight", videoHeight)
                           .Int("nFrameRate", frameRate)
                           .Int("nBitRate", bitRate)
                           .Text());
  ::VideoSetRemoteCapParam(ApiWideToUtf8(deviceId).constData(), videoWidth, videoHeight, frameRate, bitRate);
}

// The filter is chosen by name and value goes through unchecked, so an unknown name or an odd
// value is not caught here.
void TVideoApi::VideoSetVideoFilter(QObject* requester, const QString& filterName, int value) {
  const int32_t customData = CustomDataRegistry::Instance().IdOf(requester);
  MsgMonitor().LogSend(TApiLogText("VideoSetVideoFilter")
                           .Int("nCustomData", customData)
                           .Str("szFilterName", filterName)
                           .Int("nValue", value)
                           .Text());
  ::VideoSetVideoFilter(customData, ApiWideToUtf8(filterName).constData(), value);
}

// Nothing is returned, so the caller cannot conclude from this call that the file has been
// written.
void TVideoApi::VideoSnapshot(QObject* requester, const QString& fileName) {
  const int32_t customData = CustomDataRegistry::Instance().IdOf(requester);
  MsgMonitor().LogSend(
      TApiLogText("VideoSnapshot").Int("nCustomData", customData).Str("szFileName", fileName).Text());
  ::VideoSnapshot(customData, ApiWideToUtf8(fileName).constData());
}

// Here paramsXml is logged in full with Str, unlike the XML in callbacks, which is logged by
// pointer and data block. The three converted texts stay alive until the call returns.
void TVideoApi::VideoEnableText(const QString& deviceId, int type, const QString& text,
                                const QString& paramsXml) {
  MsgMonitor().LogSend(TApiLogText("VideoEnableText")
                           .Str("szDeviceID", deviceId)
                           .Int("nType", type)
                           .Str("szText", text)
                           .Str("szParamsXml", paramsXml)
                           .Text());
  ::VideoEnableText(ApiWideToUtf8(deviceId).constData(), type, ApiWideToUtf8(text).constData(),
                    ApiWideToUtf8(paramsXml).constData());
}

// Device and type are enough to name the text to remove; neither its content nor its parameters
// are needed.
void TVideoApi::VideoDisableText(const QString& deviceId, int type) {
  MsgMonitor().LogSend(TApiLogText("VideoDisableText").Str("szDeviceID", deviceId).Int("nType", type).Text());
  ::VideoDisableText(ApiWideToUtf8(deviceId).constData(), type);
}

// Returns nothing to the caller. Text settings enter the application through
// OnVideoTextSettingsReport, which repeats the device id and the type, so a receiver can match
// them to this request.
void TVideoApi::VideoGetTextSettings(const QString& deviceId, int type) {
  MsgMonitor().LogSend(
      TApiLogText("VideoGetTextSettings").Str("szDeviceID", deviceId).Int("nType", type).Text());
  ::VideoGetTextSettings(ApiWideToUtf8(deviceId).constData(), type);
}

// Asks by camera type alone, and OnVideoCamCtrlCommandsReport likewise carries a type and no
// device. VideoCamCtrlGetPresets works per device instead.
void TVideoApi::VideoCamCtrlGetCommands(int camType) {
  MsgMonitor().LogSend(TApiLogText("VideoCamCtrlGetCommands").Int("nCamType", camType).Text());
  ::VideoCamCtrlGetCommands(camType);
}

void TVideoApi::VideoCamCtrlGetPresets(const QString& deviceId) {
  MsgMonitor().LogSend(TApiLogText("VideoCamCtrlGetPresets").Str("szDeviceID", deviceId).Text());
  ::VideoCamCtrlGetPresets(ApiWideToUtf8(deviceId).constData());
}

// camType and camComm are both int and must stay in this order. The result message has a Comm
// field but no type, so a caller that needs the type later has to keep it.
void TVideoApi::VideoCamCtrlSetType(const QString& deviceId, int camType, int camComm) {
  MsgMonitor().LogSend(TApiLogText("VideoCamCtrlSetType")
                           .Str("szDeviceID", deviceId)
                           .Int("nCamType", camType)
                           .Int("nCamComm", camComm)
                           .Text());
  ::VideoCamCtrlSetType(ApiWideToUtf8(deviceId).constData(), camType, camComm);
}

// The meaning of commandParam depends on command, and neither is checked here, so the caller must
// supply a matching pair.
void TVideoApi::VideoCamCtrlSendCommand(const QString& deviceId, int command, int commandParam) {
  MsgMonitor().LogSend(TApiLogText("VideoCamCtrlSendCommand")
                           .Str("szDeviceID", deviceId)
                           .Int("nCommand", command)
                           .Int("nCommandParam", commandParam)
                           .Text());
  ::VideoCamCtrlSendCommand(ApiWideToUtf8(deviceId).constData(), command, commandParam);
}

// A preset is given by number and by text; the number is forwarded without a range check.
void TVideoApi::VideoCamCtrlSetPreset(const QString& deviceId, int presetNum, const QString& preset) {
  MsgMonitor().LogSend(TApiLogText("VideoCamCtrlSetPreset")
                           .Str("szDeviceID", deviceId)
                           .Int("nPresetNum", presetNum)
                           .Str("szPreset", preset)
                           .Text());
  ::VideoCamCtrlSetPreset(ApiWideToUtf8(deviceId).constData(), presetNum, ApiWideToUtf8(preset).constData());
}

void TVideoApi::VideoCamCtrlSetRemotePtz(const QString& deviceId, int enable) {
  // The line shows the device only; the enable value still goes to the module.
  MsgMonitor().LogSend(TApiLogText("VideoCamCtrlSetRemotePtz").Str("szDeviceID", deviceId).Text());
  ::VideoCamCtrlSetRemotePtz(ApiWideToUtf8(deviceId).constData(), enable);
}

}  // namespace quarv
