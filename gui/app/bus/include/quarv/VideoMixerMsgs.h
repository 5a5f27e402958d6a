/*
 * Reports what became of requests to the video mixer. MixerDeviceID is in all four messages and
 * ties a result to its mixer; the two device messages add the user and the video device.
 */
#pragma once

// The event messages of the video mixer family (VideoMixerApi.h posts them).

#include <QString>
#include <cstdint>

#include "quarv/QMsg.h"

namespace quarv {

class TMixerCreateResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TMixerCreateResultMsg)

 public:
  QString MixerDeviceID;
  int MixerLayout = 0;
  int MixerWidth = 0;
  int MixerHeight = 0;
};

class TMixerDestroyResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TMixerDestroyResultMsg)

 public:
  QString MixerDeviceID;
};

class TMixerVideoDeviceAddResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TMixerVideoDeviceAddResultMsg)

 public:
  QString MixerDeviceID;
  int64_t DstUserID = 0;
  QString VideoDeviceID;
  int Position = 0;
};

// Has no Position, so a subscriber finds the slot to clear by user and device.
class TMixerVideoDeviceRemoveResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TMixerVideoDeviceRemoveResultMsg)

 public:
  QString MixerDeviceID;
  int64_t DstUserID = 0;
  QString VideoDeviceID;
};

}  // namespace quarv
