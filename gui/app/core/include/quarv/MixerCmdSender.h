/*
 * Declares the requests that set up a video mixer, place users' devices in it and pass its picture
 * to a SIP/H.323 user, tied together by the mixer device id; none returns a result to the caller.
 */
#pragma once

// The video mixer and the mixed video to SIP/H.323 (see BaseCoreCmdSender.h).

#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TMixerCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void CreateMixer(const QString& mixerDeviceId, int layout, int videoWidth, int videoHeight, int frameRate);
  void DestroyMixer(const QString& mixerDeviceId);
  void AddDevice(const QString& mixerDeviceId, int64_t userId, const QString& deviceId, int position);
  // Takes the user and device id pair given to AddDevice; the position is not needed.
  void RemoveDevice(const QString& mixerDeviceId, int64_t userId, const QString& deviceId);
  void OpenMixerVideoToSipH323(TGroupType groupType, int64_t groupId, int64_t sipH323UserId,
                               const QString& mixerDeviceId);
  // Takes the same four values as the opening call.
  void CloseMixerVideoToSipH323(TGroupType groupType, int64_t groupId, int64_t sipH323UserId,
                                const QString& mixerDeviceId);
};

}  // namespace quarv
