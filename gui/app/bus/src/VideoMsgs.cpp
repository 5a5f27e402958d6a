/*
 * Describes the video messages: device lists, the steps of a video chat, window and render
 * reports, capture errors, text settings and camera control. The five TVideoImChat messages list
 * the same SessionID, FromUserID and DeviceID, so the class alone says which step took place and
 * SessionID ties the steps together. Reports on render size, render type and bit rate list
 * CustomData and no DeviceID, so a receiver has to find its target through that value. Device
 * enumeration, user devices, text settings and camera presets build on TBaseStreamQMsg, the others
 * on TQMsg.
 */
#include "quarv/VideoMsgs.h"

namespace quarv {

// CustomData is listed here as in the window and render messages, so the receiver of a device list
// can tell whom it concerns.
QUARV_QMSG_INFO(TVideoEnumDeviceMsg, TBaseStreamQMsg)
QUARV_QMSG_FIELD(CustomData)
QUARV_QMSG_END(TVideoEnumDeviceMsg)

QUARV_QMSG_INFO(TVideoUserDevicesReportMsg, TBaseStreamQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_END(TVideoUserDevicesReportMsg)

QUARV_QMSG_INFO(TVideoImChatInviteMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_FIELD(FromUserID)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_END(TVideoImChatInviteMsg)

QUARV_QMSG_INFO(TVideoImChatAcceptedMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_FIELD(FromUserID)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_END(TVideoImChatAcceptedMsg)

QUARV_QMSG_INFO(TVideoImChatRefusedMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_FIELD(FromUserID)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_END(TVideoImChatRefusedMsg)

QUARV_QMSG_INFO(TVideoImChatingMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_FIELD(FromUserID)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_END(TVideoImChatingMsg)

QUARV_QMSG_INFO(TVideoImChatClosedMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_FIELD(FromUserID)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_END(TVideoImChatClosedMsg)

QUARV_QMSG_INFO(TVideoCreateWindowEndMsg, TQMsg)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_FIELD(CustomData)
QUARV_QMSG_FIELD(VideoWindow)
QUARV_QMSG_END(TVideoCreateWindowEndMsg)

QUARV_QMSG_INFO(TVideoRenderSizeReportMsg, TQMsg)
QUARV_QMSG_FIELD(CustomData)
QUARV_QMSG_FIELD(VideoWidth)
QUARV_QMSG_FIELD(VideoHeight)
QUARV_QMSG_END(TVideoRenderSizeReportMsg)

QUARV_QMSG_INFO(TVideoRenderTypeReportMsg, TQMsg)
QUARV_QMSG_FIELD(CustomData)
QUARV_QMSG_FIELD(RenderType)
QUARV_QMSG_END(TVideoRenderTypeReportMsg)

QUARV_QMSG_INFO(TVideoBitRateReportMsg, TQMsg)
QUARV_QMSG_FIELD(CustomData)
QUARV_QMSG_FIELD(Kbps)
QUARV_QMSG_END(TVideoBitRateReportMsg)

QUARV_QMSG_INFO(TVideoCaptureErrorMsg, TQMsg)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_FIELD(Error)
QUARV_QMSG_END(TVideoCaptureErrorMsg)

QUARV_QMSG_INFO(TVideoTextSettingsReportMsg, TBaseStreamQMsg)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_FIELD(TextType)
QUARV_QMSG_FIELD(Text)
QUARV_QMSG_FIELD(Enabled)
QUARV_QMSG_END(TVideoTextSettingsReportMsg)

QUARV_QMSG_INFO(TVideoCamCtrlPresetsReportMsg, TBaseStreamQMsg)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_END(TVideoCamCtrlPresetsReportMsg)

QUARV_QMSG_INFO(TVideoCamCtrlCommandsReportMsg, TQMsg)
QUARV_QMSG_FIELD(CamType)
QUARV_QMSG_FIELD(Commands)
QUARV_QMSG_END(TVideoCamCtrlCommandsReportMsg)

QUARV_QMSG_INFO(TVideoCamCtrlSetTypeResultMsg, TQMsg)
QUARV_QMSG_FIELD(Comm)
QUARV_QMSG_FIELD(SetResult)
QUARV_QMSG_END(TVideoCamCtrlSetTypeResultMsg)

}  // namespace quarv
