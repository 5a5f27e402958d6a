#pragma once

// The binding of the facade's video mixer family (the frame is described in
// ImApi.h). 21601 is sent on the conference module's thread and posts like
// every other event.

#include <QString>
#include <cstdint>

namespace quarv {

class TVideoMixerApi {
 public:
  TVideoMixerApi() = delete;

  static bool RegisterCallbacks();

  static void VideoMixerCreate(const QString& mixerDeviceId, int videoMixerLayout, int videoWidth,
                               int videoHeight, int frameRate);
  static void VideoMixerDestroy(const QString& mixerDeviceId);
  static void VideoMixerAddDevice(const QString& mixerDeviceId, int64_t userId, const QString& deviceId,
                                  int position);
  static void VideoMixerRemoveDevice(const QString& mixerDeviceId, int64_t userId, const QString& deviceId);
};

}  // namespace quarv
