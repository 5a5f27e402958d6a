/*
 * Carries SIP and H.323 calls between the application and the facade's C functions, in both
 * directions. Going out, a TSipApi method logs the request, turns its QString arguments into UTF-8
 * and calls the global function of the same name. Coming in, a function in the unnamed namespace
 * fills a message object and hands it to MsgMonitor().Post, so events reach the application as
 * posted messages and not as return values. RegisterCallbacks joins the two halves, since it is
 * the one place where these handlers are given to the facade.
 */
#include "quarv/SipApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/SipMsgs.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

// The message type, not a field, tells the receiver which event took place. That is why
// OnSipImChatAccepted can carry the same two values without being mistaken for an invitation.
void OnSipImChatInvite(const char* szURI, bool bVideo) {
  auto msg = std::make_unique<TSipImChatInviteMsg>();
  msg->URI = ApiCText(szURI);
  msg->Video = bVideo;
  // The line is built from msg->URI, so it must come before std::move gives the message away. Once
  // moved from, msg has to be treated as empty; the handlers below keep the same order.
  MsgMonitor().LogRecv(TApiLogText("OnSipImChatInvite").Str("szURI", msg->URI).Bool("bVideo", bVideo).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnSipImChatAccepted(const char* szURI, bool bVideo) {
  auto msg = std::make_unique<TSipImChatAcceptedMsg>();
  msg->URI = ApiCText(szURI);
  msg->Video = bVideo;
  MsgMonitor().LogRecv(
      TApiLogText("OnSipImChatAccepted").Str("szURI", msg->URI).Bool("bVideo", bVideo).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnSipImChatFailure(const char* szURI, int nErrorCode) {
  auto msg = std::make_unique<TSipImChatFailureMsg>();
  msg->URI = ApiCText(szURI);
  msg->Error = nErrorCode;
  MsgMonitor().LogRecv(
      TApiLogText("OnSipImChatFailure").Str("szURI", msg->URI).Int("nErrorCode", nErrorCode).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnSipImChatClosed(const char* szURI) {
  auto msg = std::make_unique<TSipImChatClosedMsg>();
  msg->URI = ApiCText(szURI);
  MsgMonitor().LogRecv(TApiLogText("OnSipImChatClosed").Str("szURI", msg->URI).Text());
  MsgMonitor().Post(std::move(msg));
}

// The volume is neither clamped nor rescaled: a report of 80 is stored and logged as 80, so the
// receiver has to know the range in use.
void OnSipMicMaxVolumeReport(int nVolume) {
  auto msg = std::make_unique<TSipMicMaxVolumeReportMsg>();
  msg->Volume = nVolume;
  MsgMonitor().LogRecv(TApiLogText("OnSipMicMaxVolumeReport").Int("nVolume", nVolume).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnSipMicMuteChanged(bool bMuted) {
  auto msg = std::make_unique<TSipMicMuteChangedMsg>();
  msg->Muted = bMuted;
  // Mute flags are logged through Int as 1 or 0, while bVideo goes through Bool. SipMuteMic and
  // SipMuteSpeaker log bMute the same way, which keeps sent and received lines comparable.
  MsgMonitor().LogRecv(TApiLogText("OnSipMicMuteChanged").Int("bMuted", bMuted ? 1 : 0).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnSipSpkMaxVolumeReport(int nVolume) {
  auto msg = std::make_unique<TSipSpkMaxVolumeReportMsg>();
  msg->Volume = nVolume;
  MsgMonitor().LogRecv(TApiLogText("OnSipSpkMaxVolumeReport").Int("nVolume", nVolume).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnSipSpkMuteChanged(bool bMuted) {
  auto msg = std::make_unique<TSipSpkMuteChangedMsg>();
  msg->Muted = bMuted;
  MsgMonitor().LogRecv(TApiLogText("OnSipSpkMuteChanged").Int("bMuted", bMuted ? 1 : 0).Text());
  MsgMonitor().Post(std::move(msg));
}

// Unlike the other handlers in this file, this one writes no LogRecv line. Someone tracing level
// reports has to look for the posted TSipCurrentLevelMsg instead.
void OnAudioCurrentLevel(int nSpkLevel, int nMicLevel) {
  auto msg = std::make_unique<TSipCurrentLevelMsg>();
  msg->SpkLevel = nSpkLevel;
  msg->MicLevel = nMicLevel;
  MsgMonitor().Post(std::move(msg));
}

void OnSipLocalVideoHwnd(int hWindow) {
  auto msg = std::make_unique<TSipLocalVideoHwndMsg>();
  msg->Window = hWindow;
  MsgMonitor().LogRecv(TApiLogText("OnSipLocalVideoHwnd").Int("hWindow", hWindow).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnSipRemoteVideoHwnd(int hWindow) {
  auto msg = std::make_unique<TSipRemoteVideoHwndMsg>();
  msg->Window = hWindow;
  MsgMonitor().LogRecv(TApiLogText("OnSipRemoteVideoHwnd").Int("hWindow", hWindow).Text());
  MsgMonitor().Post(std::move(msg));
}

// Position alone tells the three int arguments and the two 64-bit ids apart. A call with 1, 5000,
// 2, an address, 77 and 3 gives GroupType 1, GroupID 5000, SipH323OperType 2, SipH323UserID 77 and
// CallStatus 3.
void OnInviteSipH323Result(int nGroupType, long long nGroupID, int nSipH323OperType, const char* szCallURI,
                           long long nSipH323UserID, int nCallStatus) {
  auto msg = std::make_unique<TSipInviteSipH323ResultMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->SipH323OperType = nSipH323OperType;
  msg->CallURI = ApiCText(szCallURI);
  msg->SipH323UserID = nSipH323UserID;
  msg->CallStatus = nCallStatus;
  // The address is labelled szCallURI here, szURI in OnSipH323Destroyed and szCallUri in the group
  // requests, so a case-sensitive log search for one spelling misses the others.
  MsgMonitor().LogRecv(TApiLogText("OnInviteSipH323Result")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Int("nSipH323OperType", nSipH323OperType)
                           .Str("szCallURI", msg->CallURI)
                           .Int("nSipH323UserID", nSipH323UserID)
                           .Int("nCallStatus", nCallStatus)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// There is no status argument, so the arrival of the message is itself the news; the remaining
// fields say which group and endpoint it concerns.
void OnSipH323Destroyed(int nGroupType, long long nGroupID, int nSipH323OperType, const char* szURI,
                        long long nSipH323UserID) {
  auto msg = std::make_unique<TSipSipH323DestroyedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->SipH323OperType = nSipH323OperType;
  msg->URI = ApiCText(szURI);
  msg->SipH323UserID = nSipH323UserID;
  MsgMonitor().LogRecv(TApiLogText("OnSipH323Destroyed")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Int("nSipH323OperType", nSipH323OperType)
                           .Str("szURI", msg->URI)
                           .Int("nSipH323UserID", nSipH323UserID)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

namespace {

// Opening and closing a member's video to an endpoint take the same arguments.
void CallSipH323Video(const char* request,
                      void (*exportFn)(int, long long, long long, long long, const char*),
                      TGroupType groupType, int64_t groupId, int64_t sipH323UserId, int64_t dstUserId,
                      const QString& destDeviceId) {
  // The request name and the function pointer arrive separately and nothing here ties them
  // together. The open and close functions have the same type, so a mismatched pair would compile
  // and log the wrong call.
  MsgMonitor().LogSend(TApiLogText(request)
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nSipH323UserID", sipH323UserId)
                           .Int("nDstUserID", dstUserId)
                           .Str("szDestDeviceID", destDeviceId)
                           .Text());
  // The UTF-8 temporary lives until the end of this full expression, so constData() stays valid
  // during the call but not after it. The ids must stay in the order groupId, sipH323UserId,
  // dstUserId, because the compiler would accept them swapped.
  exportFn(groupType, groupId, sipH323UserId, dstUserId, ApiWideToUtf8(destDeviceId).constData());
}

// Likewise for the mixer's video.
void CallSipH323MixerVideo(const char* request, void (*exportFn)(int, long long, long long, const char*),
                           TGroupType groupType, int64_t groupId, int64_t sipH323UserId,
                           const QString& mixerDeviceId) {
  MsgMonitor().LogSend(TApiLogText(request)
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nSipH323UserID", sipH323UserId)
                           .Str("szMixerDeviceID", mixerDeviceId)
                           .Text());
  exportFn(groupType, groupId, sipH323UserId, ApiWideToUtf8(mixerDeviceId).constData());
}

}  // namespace

bool TSipApi::RegisterCallbacks() {
  // The empty braces zero the record, so a slot that is not assigned below reaches the facade as
  // null and not as leftover stack data.
  SipCallbacks callbacks{};
  callbacks.cbSize = sizeof(SipCallbacks);
  MsgMonitor().LogSend(TApiLogText("SipRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  // Slot and handler names differ in places, as here. Several slots also share a type, so the
  // compiler cannot catch a swap: both maximum volume slots and both window slots take an int, and
  // both mute slots take a bool.
  callbacks.OnAudioChatInvite = &OnSipImChatInvite;
  callbacks.OnAudioChatAccepted = &OnSipImChatAccepted;
  callbacks.OnSipChatFailure = &OnSipImChatFailure;
  callbacks.OnAudioChatClosed = &OnSipImChatClosed;
  callbacks.OnAudioMicMaxVolume = &OnSipMicMaxVolumeReport;
  callbacks.OnAudioMicMute = &OnSipMicMuteChanged;
  callbacks.OnAudioSpeakerMaxVolume = &OnSipSpkMaxVolumeReport;
  callbacks.OnAudioSpeakerMute = &OnSipSpkMuteChanged;
  callbacks.OnAudioCurrentLevel = &OnAudioCurrentLevel;
  callbacks.OnSipLocalVideoHwnd = &OnSipLocalVideoHwnd;
  callbacks.OnSipRemoteVideoHwnd = &OnSipRemoteVideoHwnd;
  callbacks.OnSipH323Invite = &OnInviteSipH323Result;
  callbacks.OnSipH323Destroy = &OnSipH323Destroyed;
  const bool registered = ::SipRegisterCallbacks(&callbacks);
  // Where Qt assertions are compiled out, this check does nothing. The returned false is then the
  // sign of a refusal, so callers should test it.
  Q_ASSERT_X(registered, "TSipApi::RegisterCallbacks",
             "the facade refused the SIP and H.323 callback record");
  return registered;
}

// The request is logged before the call, so a callback raised while the call is still running logs
// its own line after this one. Acceptance, failure and closing come back through the handlers
// above.
void TSipApi::SipInviteChat(const QString& uri, bool video) {
  MsgMonitor().LogSend(TApiLogText("SipInviteChat").Str("szURI", uri).Bool("bVideo", video).Text());
  ::SipInviteChat(ApiWideToUtf8(uri).constData(), video);
}

void TSipApi::SipAcceptChat(const QString& uri, bool video) {
  MsgMonitor().LogSend(TApiLogText("SipAcceptChat").Str("szURI", uri).Bool("bVideo", video).Text());
  ::SipAcceptChat(ApiWideToUtf8(uri).constData(), video);
}

void TSipApi::SipCloseChat(const QString& uri) {
  MsgMonitor().LogSend(TApiLogText("SipCloseChat").Str("szURI", uri).Text());
  ::SipCloseChat(ApiWideToUtf8(uri).constData());
}

void TSipApi::SipSecondDial(const QString& uri, const QString& dialNum) {
  MsgMonitor().LogSend(TApiLogText("SipSecondDial").Str("szURI", uri).Str("szDialNum", dialNum).Text());
  ::SipSecondDial(ApiWideToUtf8(uri).constData(), ApiWideToUtf8(dialNum).constData());
}

// The leading :: is essential. Without it the name would resolve to this member, which takes the
// same bool, and the method would call itself without end.
void TSipApi::SipMuteMic(bool mute) {
  MsgMonitor().LogSend(TApiLogText("SipMuteMic").Int("bMute", mute ? 1 : 0).Text());
  ::SipMuteMic(mute);
}

void TSipApi::SipMuteSpeaker(bool mute) {
  MsgMonitor().LogSend(TApiLogText("SipMuteSpeaker").Int("bMute", mute ? 1 : 0).Text());
  ::SipMuteSpeaker(mute);
}

void TSipApi::SipSetMicMaxVolume(int volume) {
  MsgMonitor().LogSend(TApiLogText("SipSetMicMaxVolume").Int("nVolume", volume).Text());
  ::SipSetMicMaxVolume(volume);
}

void TSipApi::SipSetSpeakerMaxVolume(int volume) {
  MsgMonitor().LogSend(TApiLogText("SipSetSpeakerMaxVolume").Int("nVolume", volume).Text());
  ::SipSetSpeakerMaxVolume(volume);
}

void TSipApi::SipH323GroupInvite(TGroupType groupType, int64_t groupId, int sipH323CallType,
                                 const QString& callUri, const QString& nickname) {
  MsgMonitor().LogSend(TApiLogText("SipH323GroupInvite")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nSipH323CallType", sipH323CallType)
                           .Str("szCallUri", callUri)
                           .Str("szNickname", nickname)
                           .Text());
  ::SipH323GroupInvite(groupType, groupId, sipH323CallType, ApiWideToUtf8(callUri).constData(),
                       ApiWideToUtf8(nickname).constData());
}

// Takes sipH323UserId beside the address, where SipH323GroupInvite takes a nickname; the id comes
// last, after the text argument.
void TSipApi::SipH323GroupDestroy(TGroupType groupType, int64_t groupId, int sipH323CallType,
                                  const QString& callUri, int64_t sipH323UserId) {
  MsgMonitor().LogSend(TApiLogText("SipH323GroupDestroy")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nSipH323CallType", sipH323CallType)
                           .Str("szCallUri", callUri)
                           .Int("nSipH323UserID", sipH323UserId)
                           .Text());
  ::SipH323GroupDestroy(groupType, groupId, sipH323CallType, ApiWideToUtf8(callUri).constData(),
                        sipH323UserId);
}

void TSipApi::SipH323GroupOpenVideoToSipH323(TGroupType groupType, int64_t groupId, int64_t sipH323UserId,
                                             int64_t dstUserId, const QString& destDeviceId) {
  CallSipH323Video("SipH323GroupOpenVideoToSipH323", &::SipH323GroupOpenVideoToSipH323, groupType, groupId,
                   sipH323UserId, dstUserId, destDeviceId);
}

// Differs from the opening request just in the name and the function pointer, so those two have to
// be changed together.
void TSipApi::SipH323GroupCloseVideoToSipH323(TGroupType groupType, int64_t groupId, int64_t sipH323UserId,
                                              int64_t dstUserId, const QString& destDeviceId) {
  CallSipH323Video("SipH323GroupCloseVideoToSipH323", &::SipH323GroupCloseVideoToSipH323, groupType, groupId,
                   sipH323UserId, dstUserId, destDeviceId);
}

void TSipApi::SipH323GroupOpenMixerVideoToSipH323(TGroupType groupType, int64_t groupId,
                                                  int64_t sipH323UserId, const QString& mixerDeviceId) {
  CallSipH323MixerVideo("SipH323GroupOpenMixerVideoToSipH323", &::SipH323GroupOpenMixerVideoToSipH323,
                        groupType, groupId, sipH323UserId, mixerDeviceId);
}

// The mixer requests name no dstUserId, so their function pointer type has one id fewer and they
// cannot go through CallSipH323Video.
void TSipApi::SipH323GroupCloseMixerVideoToSipH323(TGroupType groupType, int64_t groupId,
                                                   int64_t sipH323UserId, const QString& mixerDeviceId) {
  CallSipH323MixerVideo("SipH323GroupCloseMixerVideoToSipH323", &::SipH323GroupCloseMixerVideoToSipH323,
                        groupType, groupId, sipH323UserId, mixerDeviceId);
}

}  // namespace quarv
