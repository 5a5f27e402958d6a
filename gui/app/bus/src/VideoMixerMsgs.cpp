/*
 * Describes the results reported for video mixers, each tied to its mixer by MixerDeviceID. Adding
 * and removing a source also list DstUserID and VideoDeviceID, so a removal can be matched to the
 * earlier addition; only the addition lists Position.
 */
#include "quarv/VideoMixerMsgs.h"

namespace quarv {

QUARV_QMSG_INFO(TMixerCreateResultMsg, TQMsg)
QUARV_QMSG_FIELD(MixerDeviceID)
QUARV_QMSG_FIELD(MixerLayout)
QUARV_QMSG_FIELD(MixerWidth)
QUARV_QMSG_FIELD(MixerHeight)
QUARV_QMSG_END(TMixerCreateResultMsg)

QUARV_QMSG_INFO(TMixerDestroyResultMsg, TQMsg)
QUARV_QMSG_FIELD(MixerDeviceID)
QUARV_QMSG_END(TMixerDestroyResultMsg)

QUARV_QMSG_INFO(TMixerVideoDeviceAddResultMsg, TQMsg)
QUARV_QMSG_FIELD(MixerDeviceID)
QUARV_QMSG_FIELD(DstUserID)
QUARV_QMSG_FIELD(VideoDeviceID)
QUARV_QMSG_FIELD(Position)
QUARV_QMSG_END(TMixerVideoDeviceAddResultMsg)

QUARV_QMSG_INFO(TMixerVideoDeviceRemoveResultMsg, TQMsg)
QUARV_QMSG_FIELD(MixerDeviceID)
QUARV_QMSG_FIELD(DstUserID)
QUARV_QMSG_FIELD(VideoDeviceID)
QUARV_QMSG_END(TMixerVideoDeviceRemoveResultMsg)

}  // namespace quarv
