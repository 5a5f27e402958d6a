/*
 * Carries video mixer calls between the application and the C functions of the facade, in both
 * directions. A request is logged first, then its text arguments are turned into UTF-8 and passed
 * to the global function of the same name. In the other direction, the free functions in the
 * unnamed namespace are handed to the facade as callbacks; they pack their arguments into a
 * message, log it and post it through MsgMonitor(). RegisterCallbacks links the two sides, so no
 * callback can arrive through these handlers until it has succeeded. The requests return nothing,
 * so a caller learns of an outcome from a posted message and not from the call.
 */
#include "quarv/VideoMixerApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/VideoMixerMsgs.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

// Runs when the facade calls through the OnVideoMixerCreated slot. The ID is stored in the message
// first, and the log line then reads it back from there, so the log shows the same text that
// receivers will get.
void OnMixerCreateResult(const char* szMixerDeviceID, int nMixerLayout, int nMixerWidth, int nMixerHeight) {
  auto msg = std::make_unique<TMixerCreateResultMsg>();
  msg->MixerDeviceID = ApiCText(szMixerDeviceID);
  msg->MixerLayout = nMixerLayout;
  msg->MixerWidth = nMixerWidth;
  msg->MixerHeight = nMixerHeight;
  MsgMonitor().LogRecv(TApiLogText("OnMixerCreateResult")
                           .Str("szMixerDeviceID", msg->MixerDeviceID)
                           .Int("nMixerLayout", nMixerLayout)
                           .Int("nMixerWidth", nMixerWidth)
                           .Int("nMixerHeight", nMixerHeight)
                           .Text());
  // Posting comes last because the move gives the message away; the log line above still reads
  // msg->MixerDeviceID, and msg must not be touched after this point.
  MsgMonitor().Post(std::move(msg));
}

void OnMixerDestroyResult(const char* szMixerDeviceID) {
  auto msg = std::make_unique<TMixerDestroyResultMsg>();
  msg->MixerDeviceID = ApiCText(szMixerDeviceID);
  MsgMonitor().LogRecv(TApiLogText("OnMixerDestroyResult").Str("szMixerDeviceID", msg->MixerDeviceID).Text());
  MsgMonitor().Post(std::move(msg));
}

// Two IDs travel here: the mixer the device was put on, and the video device itself, which is
// qualified by the user ID. Both strings are converted separately, so swapping them would still
// compile and go unnoticed.
void OnMixerVideoDeviceAddResult(const char* szMixerDeviceID, long long nDstUserID,
                                 const char* szVideoDeviceID, int nPosition) {
  auto msg = std::make_unique<TMixerVideoDeviceAddResultMsg>();
  msg->MixerDeviceID = ApiCText(szMixerDeviceID);
  msg->DstUserID = nDstUserID;
  msg->VideoDeviceID = ApiCText(szVideoDeviceID);
  msg->Position = nPosition;
  MsgMonitor().LogRecv(TApiLogText("OnMixerVideoDeviceAddResult")
                           .Str("szMixerDeviceID", msg->MixerDeviceID)
                           .Int("nDstUserID", nDstUserID)
                           .Str("szVideoDeviceID", msg->VideoDeviceID)
                           .Int("nPosition", nPosition)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Mirrors the add handler but has no position, since the callback does not supply one.
void OnMixerVideoDeviceRemoveResult(const char* szMixerDeviceID, long long nDstUserID,
                                    const char* szVideoDeviceID) {
  auto msg = std::make_unique<TMixerVideoDeviceRemoveResultMsg>();
  msg->MixerDeviceID = ApiCText(szMixerDeviceID);
  msg->DstUserID = nDstUserID;
  msg->VideoDeviceID = ApiCText(szVideoDeviceID);
  MsgMonitor().LogRecv(TApiLogText("OnMixerVideoDeviceRemoveResult")
                           .Str("szMixerDeviceID", msg->MixerDeviceID)
                           .Int("nDstUserID", nDstUserID)
                           .Str("szVideoDeviceID", msg->VideoDeviceID)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

// Fills a callback record, hands it to the facade and returns the facade's answer. The braces zero
// the record first, so a slot that is not assigned below stays null instead of holding garbage.
bool TVideoMixerApi::RegisterCallbacks() {
  VideoMixerCallbacks callbacks{};
  // The size has to be set before the log line, which prints it.
  callbacks.cbSize = sizeof(VideoMixerCallbacks);
  MsgMonitor().LogSend(
      TApiLogText("VideoMixerRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  // Slot names and handler names differ, so a new callback must be matched by its signature and
  // meaning and not by its spelling.
  callbacks.OnVideoMixerCreated = &OnMixerCreateResult;
  callbacks.OnVideoMixerDestroyed = &OnMixerDestroyResult;
  callbacks.OnVideoMixerDeviceAdded = &OnMixerVideoDeviceAddResult;
  callbacks.OnVideoMixerDeviceRemoved = &OnMixerVideoDeviceRemoveResult;
  // The call stays outside the assertion because Q_ASSERT_X is compiled out of release builds, and
  // the registration would vanish with it. There the returned value is the sole sign of a refusal.
  const bool registered = ::VideoMixerRegisterCallbacks(&callbacks);
  Q_ASSERT_X(registered, "TVideoMixerApi::RegisterCallbacks",
             "the facade refused the video mixer callback record");
  return registered;
}

// Logs before calling, so if a callback is raised during the call its line still follows the
// request. The leading :: is needed because the bare name would find this method itself.
void TVideoMixerApi::VideoMixerCreate(const QString& mixerDeviceId, int videoMixerLayout, int videoWidth,
                                      int videoHeight, int frameRate) {
  MsgMonitor().LogSend(TApiLogText("VideoMixerCreate")
                           .Str("szMixerDeviceID", mixerDeviceId)
                           .Int("nVideoMixerLayout", videoMixerLayout)
                           .Int("nVideoWidth", videoWidth)
                           .Int("nVideoHeight", videoHeight)
                           .Int("nFrameRate", frameRate)
                           .Text());
  ::VideoMixerCreate(ApiWideToUtf8(mixerDeviceId).constData(), videoMixerLayout, videoWidth, videoHeight,
                     frameRate);
}

// The UTF-8 buffer is a temporary that lives until the end of the call expression, so its pointer
// is valid just for the duration of the call.
void TVideoMixerApi::VideoMixerDestroy(const QString& mixerDeviceId) {
  MsgMonitor().LogSend(TApiLogText("VideoMixerDestroy").Str("szMixerDeviceID", mixerDeviceId).Text());
  ::VideoMixerDestroy(ApiWideToUtf8(mixerDeviceId).constData());
}

// Takes the device together with its user ID, as the add callback reports them, plus the position
// asked for.
void TVideoMixerApi::VideoMixerAddDevice(const QString& mixerDeviceId, int64_t userId,
                                         const QString& deviceId, int position) {
  MsgMonitor().LogSend(TApiLogText("VideoMixerAddDevice")
                           .Str("szMixerDeviceID", mixerDeviceId)
                           .Int("nUserID", userId)
                           .Str("szDeviceID", deviceId)
                           .Int("nPosition", position)
                           .Text());
  ::VideoMixerAddDevice(ApiWideToUtf8(mixerDeviceId).constData(), userId, ApiWideToUtf8(deviceId).constData(),
                        position);
}

void TVideoMixerApi::VideoMixerRemoveDevice(const QString& mixerDeviceId, int64_t userId,
                                            const QString& deviceId) {
  MsgMonitor().LogSend(TApiLogText("VideoMixerRemoveDevice")
                           .Str("szMixerDeviceID", mixerDeviceId)
                           .Int("nUserID", userId)
                           .Str("szDeviceID", deviceId)
                           .Text());
  ::VideoMixerRemoveDevice(ApiWideToUtf8(mixerDeviceId).constData(), userId,
                           ApiWideToUtf8(deviceId).constData());
}

}  // namespace quarv
