/*
 * Connects the program to the facade's audio functions: calls between users, volume and mute,
 * devices, recording, playback and processing properties. Callbacks are turned into typed messages
 * and posted through the message monitor, while requests are logged and then forwarded to the
 * global C functions. Requests return no result; outcomes such as a device list or a playback
 * result arrive separately as callbacks. RegisterCallbacks must succeed before those events can be
 * received. Apart from the shared monitor and the custom-data registry, the code keeps nothing
 * between calls.
 */
#include "quarv/AudioApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/AudioMsgs.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/QMsgMonitor.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

void OnAudioEnumDevice(const char* szDevicesXml) {
  // The length excludes the terminating zero and is 0 for a null pointer. The same value bounds
  // the copy given to SetData and the payload given to the log.
  const qsizetype size = ApiCTextSize(szDevicesXml);
  auto msg = std::make_unique<TAudioEnumDeviceMsg>();
  msg->SetData(szDevicesXml, size);
  // The text holds only the pointer value; the device XML itself is logged as the payload.
  MsgMonitor().LogRecv(TApiLogText("OnAudioEnumDevice").Ptr("szDevicesXml", szDevicesXml).Text(),
                       szDevicesXml, size);
  MsgMonitor().Post(std::move(msg));
}

// The five call events carry the same items.
template <class TMsg>
void PostAudioImChat(const char* callback, const char* szSessionID, long long nFromUserID) {
  // Works for message types that have both SessionID and FromUserID. The wrappers below choose the
  // type, which identifies the event to receivers, and supply the name for the log.
  auto msg = std::make_unique<TMsg>();
  msg->SessionID = ApiCText(szSessionID);
  msg->FromUserID = nFromUserID;
  MsgMonitor().LogRecv(
      TApiLogText(callback).Str("szSessionID", msg->SessionID).Int("nFromUserID", nFromUserID).Text());
  // Must stay after the logging, which reads the session id out of the message; the move gives up
  // ownership.
  MsgMonitor().Post(std::move(msg));
}

void OnAudioImChatInvite(const char* szSessionID, long long nFromUserID) {
  PostAudioImChat<TAudioImChatInviteMsg>("OnAudioImChatInvite", szSessionID, nFromUserID);
}

void OnAudioImChatAccepted(const char* szSessionID, long long nFromUserID) {
  PostAudioImChat<TAudioImChatAcceptedMsg>("OnAudioImChatAccepted", szSessionID, nFromUserID);
}

void OnAudioImChatRefused(const char* szSessionID, long long nFromUserID) {
  PostAudioImChat<TAudioImChatRefusedMsg>("OnAudioImChatRefused", szSessionID, nFromUserID);
}

void OnAudioImChating(const char* szSessionID, long long nFromUserID) {
  PostAudioImChat<TAudioImChatingMsg>("OnAudioImChating", szSessionID, nFromUserID);
}

void OnAudioImChatClosed(const char* szSessionID, long long nFromUserID) {
  PostAudioImChat<TAudioImChatClosedMsg>("OnAudioImChatClosed", szSessionID, nFromUserID);
}

void OnAudioMicMaxVolumeReport(int nVolume) {
  auto msg = std::make_unique<TAudioMicMaxVolumeReportMsg>();
  msg->Volume = nVolume;
  MsgMonitor().LogRecv(TApiLogText("OnAudioMicMaxVolumeReport").Int("nVolume", nVolume).Text());
  MsgMonitor().Post(std::move(msg));
}

// Writes no log line of its own, unlike most handlers here; the speaker level handler does the
// same. Someone reading the log will therefore not find these level reports by a LogRecv entry.
void OnAudioMicCurrentLevelReport(int level) {
  auto msg = std::make_unique<TAudioMicCurrentLevelReportMsg>();
  msg->Value = level;
  MsgMonitor().Post(std::move(msg));
}

void OnAudioMicMuteChanged(long long nGroupID, long long nUserID, bool AMute) {
  auto msg = std::make_unique<TAudioMicMuteChangedMsg>();
  msg->GroupID = nGroupID;
  msg->UserID = nUserID;
  // The message keeps the flag as a bool, while the log shows it as 1 or 0.
  msg->Muted = AMute;
  MsgMonitor().LogRecv(TApiLogText("OnAudioMicMuteChanged")
                           .Int("nGroupID", nGroupID)
                           .Int("nUserID", nUserID)
                           .Int("AMute", AMute ? 1 : 0)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The volume is stored as delivered, with no scaling or clamping, together with the group and user
// it applies to.
void OnAudioSpkMaxVolumeReport(long long nGroupID, long long nUserID, int nVolume) {
  auto msg = std::make_unique<TAudioSpkMaxVolumeReportMsg>();
  msg->GroupID = nGroupID;
  msg->UserID = nUserID;
  msg->Volume = nVolume;
  MsgMonitor().LogRecv(TApiLogText("OnAudioSpkMaxVolumeReport")
                           .Int("nGroupID", nGroupID)
                           .Int("nUserID", nUserID)
                           .Int("nVolume", nVolume)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Carries a user id but no group id, unlike the speaker volume and mute events, so a receiver
// cannot tell the group from this message alone.
void OnAudioSpkCurrentLevelReport(long long nUserID, int level) {
  auto msg = std::make_unique<TAudioSpkCurrentLevelReportMsg>();
  msg->UserID = nUserID;
  msg->Value = level;
  MsgMonitor().Post(std::move(msg));
}

void OnAudioSpkMuteChanged(long long nGroupID, long long nUserID, bool AMute) {
  auto msg = std::make_unique<TAudioSpkMuteChangedMsg>();
  msg->GroupID = nGroupID;
  msg->UserID = nUserID;
  msg->Muted = AMute;
  MsgMonitor().LogRecv(TApiLogText("OnAudioSpkMuteChanged")
                           .Int("nGroupID", nGroupID)
                           .Int("nUserID", nUserID)
                           .Int("AMute", AMute ? 1 : 0)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// nResult is passed on uninterpreted; its meaning is left to the receiver of the message.
void OnAudioRecordStart(const char* szFileID, int nResult) {
  auto msg = std::make_unique<TAudioRecordStartResultMsg>();
  msg->FileID = ApiCText(szFileID);
  msg->DoResult = nResult;
  MsgMonitor().LogRecv(
      TApiLogText("OnAudioRecordStart").Str("szFileID", msg->FileID).Int("nResult", nResult).Text());
  MsgMonitor().Post(std::move(msg));
}

// Adds the file name, which the start event does not carry. A null id or name becomes an empty
// QString.
void OnAudioRecordStop(const char* szFileID, const char* szFileName, int nResult) {
  auto msg = std::make_unique<TAudioRecordStopResultMsg>();
  msg->FileID = ApiCText(szFileID);
  msg->FullFileName = ApiCText(szFileName);
  msg->DoResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnAudioRecordStop")
                           .Str("szFileID", msg->FileID)
                           .Str("szFileName", msg->FullFileName)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

void OnAudioPlayStartResult(const char* szFileName, int nCustomData, int nResult) {
  auto msg = std::make_unique<TAudioPlayStartResultMsg>();
  msg->FullFileName = ApiCText(szFileName);
  // The id that AudioStartPlay obtained for its requester comes back here, so the result can be
  // matched to the object that asked for playback.
  msg->CustomData = nCustomData;
  msg->DoResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnAudioPlayStartResult")
                           .Str("szFileName", msg->FullFileName)
                           .Int("nCustomData", nCustomData)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// AudioStopPlay sends neither a file name nor an id, yet this event reports both; they are stored
// as the facade delivers them.
void OnAudioPlayStopResult(const char* szFileName, int nCustomData, int nResult) {
  auto msg = std::make_unique<TAudioPlayStopResultMsg>();
  msg->FullFileName = ApiCText(szFileName);
  msg->CustomData = nCustomData;
  msg->DoResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnAudioPlayStopResult")
                           .Str("szFileName", msg->FullFileName)
                           .Int("nCustomData", nCustomData)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

void OnAudioVoiceActivationDetected(long long nUserID) {
  auto msg = std::make_unique<TAudioVoiceActivationDetectedMsg>();
  msg->UserID = nUserID;
  MsgMonitor().LogRecv(TApiLogText("OnAudioVoiceActivationDetected").Int("nUserID", nUserID).Text());
  MsgMonitor().Post(std::move(msg));
}

// The message holds plain bools, but the log writes true as -1, not as 1 like the mute events.
// AudioSetProperties logs its flags the same way, so the sent and received lines can be compared
// directly.
void OnAudioPropertiesReport(bool AGC, bool AEC, bool NS) {
  auto msg = std::make_unique<TAudioPropertiesReportMsg>();
  msg->AGC = AGC;
  msg->AEC = AEC;
  msg->NS = NS;
  MsgMonitor().LogRecv(TApiLogText("OnAudioPropertiesReport")
                           .Int("AGC", AGC ? -1 : 0)
                           .Int("AEC", AEC ? -1 : 0)
                           .Int("NS", NS ? -1 : 0)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

namespace {

// The five call requests take a session id and the other user's id.
void CallAudioChat(const char* request, const char* userIdName, void (*exportFn)(const char*, long long),
                   const QString& sessionId, int64_t userId) {
  // userIdName only changes the label in the log, because some requests call the second argument
  // nDstUserID and others nUserID.
  MsgMonitor().LogSend(TApiLogText(request).Str("szSessionID", sessionId).Int(userIdName, userId).Text());
  // The converted session id is a temporary that lasts until this statement ends, so its pointer
  // is good only during the call. An int64_t always fits in the long long parameter.
  exportFn(ApiWideToUtf8(sessionId).constData(), userId);
}

}  // namespace

// Builds the callback record, logs its size and submits it. The record is a local variable, so its
// address is valid only until this function returns.
bool TAudioApi::RegisterCallbacks() {
  // The braces clear the whole record, so a field left unassigned is null.
  AudioCallbacks callbacks{};
  callbacks.cbSize = sizeof(AudioCallbacks);
  MsgMonitor().LogSend(
      TApiLogText("AudioRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  callbacks.OnAudioEnumDevices = &OnAudioEnumDevice;
  // The call handlers have identical signatures, as do the two mute handlers and the two playback
  // handlers. Swapping them within such a group still compiles but would post the wrong message
  // type, so match them by name.
  callbacks.OnAudioChatInvite = &OnAudioImChatInvite;
  callbacks.OnAudioChatAccepted = &OnAudioImChatAccepted;
  callbacks.OnAudioChatRefused = &OnAudioImChatRefused;
  callbacks.OnAudioChating = &OnAudioImChating;
  callbacks.OnAudioChatClosed = &OnAudioImChatClosed;
  callbacks.OnAudioMicMaxVolume = &OnAudioMicMaxVolumeReport;
  callbacks.OnAudioMicCurrentLevel = &OnAudioMicCurrentLevelReport;
  callbacks.OnAudioMicMute = &OnAudioMicMuteChanged;
  // The fields spell out Speaker where the handlers and their log names use Spk; search the log
  // for the handler's name.
  callbacks.OnAudioSpeakerMaxVolume = &OnAudioSpkMaxVolumeReport;
  callbacks.OnAudioSpeakerCurrentLevel = &OnAudioSpkCurrentLevelReport;
  callbacks.OnAudioSpeakerMute = &OnAudioSpkMuteChanged;
  callbacks.OnAudioRecordStart = &OnAudioRecordStart;
  callbacks.OnAudioRecordStop = &OnAudioRecordStop;
  callbacks.OnAudioPlayStart = &OnAudioPlayStartResult;
  callbacks.OnAudioPlayStop = &OnAudioPlayStopResult;
  callbacks.OnAudioVoiceActiveDetect = &OnAudioVoiceActivationDetected;
  callbacks.OnAudioGetProperties = &OnAudioPropertiesReport;
  const bool registered = ::AudioRegisterCallbacks(&callbacks);
  // Stops a build with Qt assertions enabled when the facade refuses the record. Without them the
  // caller has only the returned false.
  Q_ASSERT_X(registered, "TAudioApi::RegisterCallbacks", "the facade refused the audio callback record");
  return registered;
}

void TAudioApi::AudioInviteChat(const QString& sessionId, int64_t dstUserId) {
  // "AudioInviteChar": the name as log readers know it.
  CallAudioChat("AudioInviteChar", "nDstUserID", &::AudioInviteChat, sessionId, dstUserId);
}

// Here and in AudioRefuseChat the user is logged as nUserID; the inviting, closing and cancelling
// calls log nDstUserID. The argument position is the same in all of them.
void TAudioApi::AudioAcceptChat(const QString& sessionId, int64_t userId) {
  CallAudioChat("AudioAcceptChat", "nUserID", &::AudioAcceptChat, sessionId, userId);
}

void TAudioApi::AudioRefuseChat(const QString& sessionId, int64_t userId) {
  CallAudioChat("AudioRefuseChat", "nUserID", &::AudioRefuseChat, sessionId, userId);
}

void TAudioApi::AudioCloseChat(const QString& sessionId, int64_t dstUserId) {
  CallAudioChat("AudioCloseChat", "nDstUserID", &::AudioCloseChat, sessionId, dstUserId);
}

void TAudioApi::AudioCancelChat(const QString& sessionId, int64_t dstUserId) {
  CallAudioChat("AudioCancelChat", "nDstUserID", &::AudioCancelChat, sessionId, dstUserId);
}

// The flag is turned into 1 or 0 for the log only; the facade receives the bool itself.
void TAudioApi::AudioMuteMic(int64_t groupId, int64_t userId, bool mute) {
  MsgMonitor().LogSend(TApiLogText("AudioMuteMic")
                           .Int("nGroupID", groupId)
                           .Int("nUserID", userId)
                           .Int("bMute", mute ? 1 : 0)
                           .Text());
  ::AudioMuteMic(groupId, userId, mute);
}

void TAudioApi::AudioMuteSpeaker(int64_t groupId, int64_t userId, bool mute) {
  MsgMonitor().LogSend(TApiLogText("AudioMuteSpeaker")
                           .Int("nGroupID", groupId)
                           .Int("nUserID", userId)
                           .Int("bMute", mute ? 1 : 0)
                           .Text());
  ::AudioMuteSpeaker(groupId, userId, mute);
}

// Sets the volume for one user in one group, whereas AudioSetMicMaxVolume takes neither id. The
// value is forwarded without a range check here.
void TAudioApi::AudioSetSpeakerMaxVolume(int64_t groupId, int64_t userId, int volume) {
  MsgMonitor().LogSend(TApiLogText("AudioSetSpeakerMaxVolume")
                           .Int("nGroupID", groupId)
                           .Int("nUserID", userId)
                           .Int("nVolume", volume)
                           .Text());
  ::AudioSetSpeakerMaxVolume(groupId, userId, volume);
}

void TAudioApi::AudioSetMicMaxVolume(int volume) {
  MsgMonitor().LogSend(TApiLogText("AudioSetMicMaxVolume").Int("nVolume", volume).Text());
  ::AudioSetMicMaxVolume(volume);
}

// Returns nothing: the device list arrives through OnAudioEnumDevice. With no parameters the log
// text is "AudioEnumDevices()".
void TAudioApi::AudioEnumDevices() {
  MsgMonitor().LogSend(TApiLogText("AudioEnumDevices").Text());
  ::AudioEnumDevices();
}

// An empty device id is sent as an empty C string, not as a null pointer. Both converted strings
// stay alive until the call returns.
void TAudioApi::AudioSetDefaultDevice(const QString& deviceIn, const QString& deviceOut) {
  MsgMonitor().LogSend(
      TApiLogText("AudioSetDefaultDevice").Str("szDeviceIn", deviceIn).Str("szDeviceOut", deviceOut).Text());
  ::AudioSetDefaultDevice(ApiWideToUtf8(deviceIn).constData(), ApiWideToUtf8(deviceOut).constData());
}

void TAudioApi::AudioTestDevice(const QString& deviceIdIn, const QString& deviceIdOut) {
  MsgMonitor().LogSend(TApiLogText("AudioTestDevice")
                           .Str("szDeviceIDIn", deviceIdIn)
                           .Str("szDeviceIDOut", deviceIdOut)
                           .Text());
  ::AudioTestDevice(ApiWideToUtf8(deviceIdIn).constData(), ApiWideToUtf8(deviceIdOut).constData());
}

// The id is logged as szRecordID here, while the record events log theirs as szFileID; keep this
// in mind when following a recording through the log.
void TAudioApi::AudioStartRecord(const QString& recordId) {
  MsgMonitor().LogSend(TApiLogText("AudioStartRecord").Str("szRecordID", recordId).Text());
  ::AudioStartRecord(ApiWideToUtf8(recordId).constData());
}

void TAudioApi::AudioStopRecord(const QString& recordId) {
  MsgMonitor().LogSend(TApiLogText("AudioStopRecord").Str("szRecordID", recordId).Text());
  ::AudioStopRecord(ApiWideToUtf8(recordId).constData());
}

// Looks up the requester's id before logging, so that the log line and the call carry the same
// number. OnAudioPlayStartResult delivers such an id in nCustomData.
void TAudioApi::AudioStartPlay(const QString& fileName, QObject* requester) {
  const int32_t customData = CustomDataRegistry::Instance().IdOf(requester);
  MsgMonitor().LogSend(
      TApiLogText("AudioStartPlay").Str("szFileName", fileName).Int("nCustomData", customData).Text());
  ::AudioStartPlay(ApiWideToUtf8(fileName).constData(), customData);
}

// Takes no file name or requester, so a caller cannot say here which playback is meant.
void TAudioApi::AudioStopPlay() {
  MsgMonitor().LogSend(TApiLogText("AudioStopPlay").Text());
  ::AudioStopPlay();
}

// Switching on the first and third flags only is logged as "AudioSetProperties(AGC=-1, AEC=0,
// NS=-1)"; the facade still gets true, false, true.
void TAudioApi::AudioSetProperties(bool agc, bool aec, bool ns) {
  MsgMonitor().LogSend(TApiLogText("AudioSetProperties")
                           .Int("AGC", agc ? -1 : 0)
                           .Int("AEC", aec ? -1 : 0)
                           .Int("NS", ns ? -1 : 0)
                           .Text());
  ::AudioSetProperties(agc, aec, ns);
}

// The text is a literal because TApiLogText would give "AudioGetProperties()" without the word
// void. The values come back through OnAudioPropertiesReport, not from this call.
void TAudioApi::AudioGetProperties() {
  MsgMonitor().LogSend(QStringLiteral("AudioGetProperties(void)"));
  ::AudioGetProperties();
}

}  // namespace quarv
