/*
 * Brings video events to subscribers in three ways of addressing. One-to-one chat messages are
 * matched by SessionID, device and camera messages mostly by DeviceID, and render window messages
 * by CustomData. Lists such as devices and presets have no member here and travel in the stream
 * payload of TBaseStreamQMsg.
 */
#pragma once

// The event messages of the video family (VideoApi.h posts them). CustomData
// is the id that the requesting wrapper took from CustomDataRegistry: a
// subscriber compares it with its own id. VideoWindow is the video module's
// render-surface id (never a window handle or an address).

#include <QString>
#include <cstdint>

#include "quarv/BaseStreamQMsg.h"

namespace quarv {

class TVideoEnumDeviceMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TVideoEnumDeviceMsg)

 public:
  int CustomData = 0;
};

class TVideoUserDevicesReportMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TVideoUserDevicesReportMsg)

 public:
  int64_t UserID = 0;
};

// The five chat messages, from invite to closed, repeat the same three members without a common
// base class, so a member added to one has to be added to the others by hand.
class TVideoImChatInviteMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVideoImChatInviteMsg)

 public:
  QString SessionID;
  int64_t FromUserID = 0;
  QString DeviceID;
};

class TVideoImChatAcceptedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVideoImChatAcceptedMsg)

 public:
  QString SessionID;
  int64_t FromUserID = 0;
  QString DeviceID;
};

class TVideoImChatRefusedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVideoImChatRefusedMsg)

 public:
  QString SessionID;
  int64_t FromUserID = 0;
  QString DeviceID;
};

class TVideoImChatingMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVideoImChatingMsg)

 public:
  QString SessionID;
  int64_t FromUserID = 0;
  QString DeviceID;
};

class TVideoImChatClosedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVideoImChatClosedMsg)

 public:
  QString SessionID;
  int64_t FromUserID = 0;
  QString DeviceID;
};

class TVideoCreateWindowEndMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVideoCreateWindowEndMsg)

 public:
  QString DeviceID;
  // Compare this with the subscriber's own id before taking VideoWindow: two views of the same
  // device share the DeviceID, and only this id tells their windows apart.
  int32_t CustomData = 0;
  int32_t VideoWindow = 0;
};

class TVideoRenderSizeReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVideoRenderSizeReportMsg)

 public:
  // The sole key in this message, as in the render type and bit rate reports; there is no DeviceID
  // to fall back on.
  int32_t CustomData = 0;
  int VideoWidth = 0;
  int VideoHeight = 0;
};

class TVideoRenderTypeReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVideoRenderTypeReportMsg)

 public:
  int32_t CustomData = 0;
  int RenderType = 0;
};

class TVideoBitRateReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVideoBitRateReportMsg)

 public:
  int32_t CustomData = 0;
  int Kbps = 0;
};

class TVideoCaptureErrorMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVideoCaptureErrorMsg)

 public:
  QString DeviceID;
  int Error = 0;
};

class TVideoTextSettingsReportMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TVideoTextSettingsReportMsg)

 public:
  QString DeviceID;
  int TextType = 0;
  QString Text;
  // An int and not a bool, so test it against zero and do not assume 1.
  int Enabled = 0;
};

class TVideoCamCtrlPresetsReportMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TVideoCamCtrlPresetsReportMsg)

 public:
  QString DeviceID;
};

class TVideoCamCtrlCommandsReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVideoCamCtrlCommandsReportMsg)

 public:
  // The commands are reported for a camera type, not for one device, so the message has no
  // DeviceID.
  int CamType = 0;
  QString Commands;
};

class TVideoCamCtrlSetTypeResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TVideoCamCtrlSetTypeResultMsg)

 public:
  int Comm = 0;
  int SetResult = 0;
};

}  // namespace quarv
