/*
 * Turns the application-sharing requests of the windows into calls of the static TAppShareApi,
 * passing the arguments on unchanged. Calls and the handing over of control are named by a session
 * id, while a running share is named by its video device id. No state is kept, no argument is
 * checked and no call history is written here, so a caller must pass valid ids and keep to a
 * sensible order itself.
 */
#include "quarv/AppShareCmdSender.h"

#include "quarv/AppShareApi.h"

namespace quarv {

// The requester is handed on as a plain pointer and not watched here. Accepting a call and
// starting a view take one too, while refusing, cancelling and closing do not.
void TAppShareCmdSender::InviteChat(const QString& sessionId, int64_t dstUserId, int64_t hostUserId,
                                    QObject* requester) {
  TAppShareApi::AppShareInviteChat(sessionId, dstUserId, hostUserId, requester);
}
void TAppShareCmdSender::AcceptChat(const QString& sessionId, QObject* requester) {
  TAppShareApi::AppShareAcceptChat(sessionId, requester);
}
void TAppShareCmdSender::RefuseChat(const QString& sessionId) { TAppShareApi::AppShareRefuseChat(sessionId); }
void TAppShareCmdSender::CancelChat(const QString& sessionId) { TAppShareApi::AppShareCancelChat(sessionId); }
void TAppShareCmdSender::CloseChat(const QString& sessionId) { TAppShareApi::AppShareCloseChat(sessionId); }
void TAppShareCmdSender::ApplyControl(const QString& sessionId) {
  TAppShareApi::AppShareApplyControl(sessionId);
}
void TAppShareCmdSender::AcceptControl(const QString& sessionId) {
  TAppShareApi::AppShareAcceptControl(sessionId);
}
void TAppShareCmdSender::RefuseControl(const QString& sessionId) {
  TAppShareApi::AppShareRefuseControl(sessionId);
}
void TAppShareCmdSender::ReleaseControl(const QString& sessionId) { TAppShareApi::ReleaseControl(sessionId); }
// Returns no device id, yet DestroyShare, SetLevel and SetProcessID ask for one, so the caller has
// to obtain it by another way before it can change or end the share.
void TAppShareCmdSender::CreateShare(TGroupType groupType, int64_t groupId, int processId, int monitorIndex) {
  TAppShareApi::AppShareCreate(groupType, groupId, processId, monitorIndex);
}
void TAppShareCmdSender::DestroyShare(const QString& videoDeviceId) {
  TAppShareApi::AppShareDestroy(videoDeviceId);
}
void TAppShareCmdSender::SetLevel(const QString& videoDeviceId, int level) {
  TAppShareApi::SetLevel(videoDeviceId, level);
}
void TAppShareCmdSender::SetProcessID(const QString& videoDeviceId, int processId) {
  TAppShareApi::SetProcessID(videoDeviceId, processId);
}
void TAppShareCmdSender::StartView(TGroupType groupType, int64_t groupId, int64_t hostUserId,
                                   const QString& videoDeviceId, QObject* requester) {
  TAppShareApi::StartView(groupType, groupId, hostUserId, videoDeviceId, requester);
}
void TAppShareCmdSender::SendControlData(const QString& videoDeviceId, const QString& dataXml) {
  TAppShareApi::SendControlData(videoDeviceId, dataXml);
}

}  // namespace quarv
