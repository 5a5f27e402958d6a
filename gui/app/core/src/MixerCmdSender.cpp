/*
 * Passes video mixer requests on with their arguments unchanged, keeps no state and returns no
 * result. Creating or destroying a mixer and adding or removing its devices go to TVideoMixerApi,
 * where mixerDeviceId names the mixer in each call. Opening or closing a mixer's video towards a
 * SIP/H.323 user goes to TSipApi instead.
 */
#include "quarv/MixerCmdSender.h"

#include "quarv/SipApi.h"
#include "quarv/VideoMixerApi.h"

namespace quarv {

void TMixerCmdSender::CreateMixer(const QString& mixerDeviceId, int layout, int videoWidth, int videoHeight,
                                  int frameRate) {
  TVideoMixerApi::VideoMixerCreate(mixerDeviceId, layout, videoWidth, videoHeight, frameRate);
}
void TMixerCmdSender::DestroyMixer(const QString& mixerDeviceId) {
  TVideoMixerApi::VideoMixerDestroy(mixerDeviceId);
}
void TMixerCmdSender::AddDevice(const QString& mixerDeviceId, int64_t userId, const QString& deviceId,
                                int position) {
  TVideoMixerApi::VideoMixerAddDevice(mixerDeviceId, userId, deviceId, position);
}
void TMixerCmdSender::RemoveDevice(const QString& mixerDeviceId, int64_t userId, const QString& deviceId) {
  TVideoMixerApi::VideoMixerRemoveDevice(mixerDeviceId, userId, deviceId);
}
// Needs the group and the SIP/H.323 user besides the mixer, since the request is made within a
// group.
void TMixerCmdSender::OpenMixerVideoToSipH323(TGroupType groupType, int64_t groupId, int64_t sipH323UserId,
                                              const QString& mixerDeviceId) {
  TSipApi::SipH323GroupOpenMixerVideoToSipH323(groupType, groupId, sipH323UserId, mixerDeviceId);
}
void TMixerCmdSender::CloseMixerVideoToSipH323(TGroupType groupType, int64_t groupId, int64_t sipH323UserId,
                                               const QString& mixerDeviceId) {
  TSipApi::SipH323GroupCloseMixerVideoToSipH323(groupType, groupId, sipH323UserId, mixerDeviceId);
}

}  // namespace quarv
