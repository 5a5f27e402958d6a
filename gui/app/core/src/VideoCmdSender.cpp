/*
 * Forwards video calls, devices, rendering, text overlays and camera control to TVideoApi, and
 * keeps a record of calls in the user's ChatMedias table. InviteChat inserts the row, AcceptChat
 * updates its state, and refusing, cancelling or closing set its end date through EndCall. The
 * session id ties these steps together, so a call must keep the same id from start to end. Without
 * an open database the commands still go out and no record is written.
 */
#include "quarv/VideoCmdSender.h"

#include "quarv/ChatMediasTable.h"
#include "quarv/CmdSenderContext.h"
#include "quarv/FadexMisc.h"
#include "quarv/UserDB.h"
#include "quarv/VideoApi.h"
#include "quarv/VideoTextParam.h"

namespace quarv {

void TVideoCmdSender::InviteChat(const QString& sessionId, int64_t userId, const QString& deviceId) {
  TVideoApi::VideoInviteChat(sessionId, userId, deviceId);
  if (TUserDB* db = App().MyUserDB()) {
    // Inserted when the invitation is sent, not when it is answered, so an unanswered call leaves
    // a row too.
    db->ChatMediasTable().Insert(sessionId, kCallMediaVideo, 1, App().GetServerTimeUtc(), 0, userId,
                                 App().MyUserID(), userId);
  }
}

void TVideoCmdSender::AcceptChat(const QString& sessionId, int64_t userId, const QString& deviceId) {
  TVideoApi::VideoAcceptChat(sessionId, userId, deviceId);
  // Changes the state by session id and media kind and adds no row of its own.
  if (TUserDB* db = App().MyUserDB()) db->ChatMediasTable().SetMediaState(sessionId, kCallMediaVideo, 1);
}

// RefuseChat, CancelChat and CloseChat differ in the command sent, but all record the end in the
// same way, so the row does not show which one ended the call.
void TVideoCmdSender::RefuseChat(const QString& sessionId, int64_t userId, const QString& deviceId) {
  TVideoApi::VideoRefuseChat(sessionId, userId, deviceId);
  EndCall(sessionId);
}

void TVideoCmdSender::CancelChat(const QString& sessionId, int64_t userId, const QString& deviceId) {
  TVideoApi::VideoCancelChat(sessionId, userId, deviceId);
  EndCall(sessionId);
}

void TVideoCmdSender::CloseChat(const QString& sessionId, int64_t userId, const QString& deviceId) {
  TVideoApi::VideoCloseChat(sessionId, userId, deviceId);
  EndCall(sessionId);
}

// Uses server time, like the start written by InviteChat, so a length worked out from the two does
// not depend on the local clock.
void TVideoCmdSender::EndCall(const QString& sessionId) {
  if (TUserDB* db = App().MyUserDB()) {
    db->ChatMediasTable().SetEndDate(sessionId, kCallMediaVideo, App().GetServerTimeUtc());
  }
}

// The API takes a number here, so true becomes 1 and false 0.
void TVideoCmdSender::EnableDevice(const QString& deviceId, bool inUse) {
  TVideoApi::VideoEnableDevice(deviceId, inUse ? 1 : 0);
}

void TVideoCmdSender::SetVideoFilter(QObject* view, const QString& filterName, bool on) {
  TVideoApi::VideoSetVideoFilter(view, filterName, on ? 1 : 0);
}

// The settings are copied into the transfer type and sent as XML. The text comes last here but
// before the XML in the API call, and both are strings, so mixing them up would still compile.
void TVideoCmdSender::EnableText(const QString& deviceId, int textType, const TVideoTextParam& settings,
                                 const QString& text) {
  TFadexVideoTextParam params;
  settings.AssignToFadexVideoTextParam(params);
  TVideoApi::VideoEnableText(deviceId, textType, text, params.SaveToXmlText(false));
}

// Returns no list; the requester is handed on with the request.
void TVideoCmdSender::EnumDevices(QObject* requester) { TVideoApi::VideoEnumDevices(requester); }
void TVideoCmdSender::SetDefaultDevice(const QString& deviceId) {
  TVideoApi::VideoSetDefaultDevice(deviceId);
}
// OpenDevice and CloseDevice take the same six arguments, so a caller that keeps those of the open
// can repeat them for the close.
void TVideoCmdSender::OpenDevice(TGroupType groupType, int64_t groupId, int videoType, int64_t userId,
                                 const QString& deviceId, QObject* view) {
  TVideoApi::VideoOpenDevice(groupType, groupId, videoType, userId, deviceId, view);
}
void TVideoCmdSender::CloseDevice(TGroupType groupType, int64_t groupId, int videoType, int64_t userId,
                                  const QString& deviceId, QObject* view) {
  TVideoApi::VideoCloseDevice(groupType, groupId, videoType, userId, deviceId, view);
}
void TVideoCmdSender::SetDefaultRenderType(int renderType) {
  TVideoApi::VideoSetDefaultRenderType(renderType);
}
// Applies to one view, where SetDefaultRenderType takes none.
void TVideoCmdSender::SetRenderType(QObject* view, int renderType) {
  TVideoApi::VideoSetRenderType(view, renderType);
}
// The local and remote variants have the same signature and differ only in the API function
// called; width, height, frameRate and bitRate are plain ints, so their order matters.
void TVideoCmdSender::SetLocalCapParam(const QString& deviceId, int width, int height, int frameRate,
                                       int bitRate) {
  TVideoApi::VideoSetLocalCapParam(deviceId, width, height, frameRate, bitRate);
}
void TVideoCmdSender::SetRemoteCapParam(const QString& deviceId, int width, int height, int frameRate,
                                        int bitRate) {
  TVideoApi::VideoSetRemoteCapParam(deviceId, width, height, frameRate, bitRate);
}
void TVideoCmdSender::Snapshot(QObject* view, const QString& fileName) {
  TVideoApi::VideoSnapshot(view, fileName);
}
void TVideoCmdSender::DisableText(const QString& deviceId, int textType) {
  TVideoApi::VideoDisableText(deviceId, textType);
}
void TVideoCmdSender::GetTextSettings(const QString& deviceId, int textType) {
  TVideoApi::VideoGetTextSettings(deviceId, textType);
}
void TVideoCmdSender::CamCtrlGetCommands(int camType) { TVideoApi::VideoCamCtrlGetCommands(camType); }
void TVideoCmdSender::CamCtrlGetPresets(const QString& deviceId) {
  TVideoApi::VideoCamCtrlGetPresets(deviceId);
}
void TVideoCmdSender::CamCtrlSetType(const QString& deviceId, int camType, int camComm) {
  TVideoApi::VideoCamCtrlSetType(deviceId, camType, camComm);
}
void TVideoCmdSender::CamCtrlSendCommand(const QString& deviceId, int command, int commandParam) {
  TVideoApi::VideoCamCtrlSendCommand(deviceId, command, commandParam);
}
void TVideoCmdSender::CamCtrlSetPreset(const QString& deviceId, int presetNum, const QString& preset) {
  TVideoApi::VideoCamCtrlSetPreset(deviceId, presetNum, preset);
}
// Takes the number directly, unlike EnableDevice and SetVideoFilter, which convert a bool.
void TVideoCmdSender::CamCtrlSetRemotePtz(const QString& deviceId, int enable) {
  TVideoApi::VideoCamCtrlSetRemotePtz(deviceId, enable);
}

}  // namespace quarv
