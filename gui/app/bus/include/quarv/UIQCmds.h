#pragma once

// The synchronous commands and queries between forms: sent with Send, the
// handler answers in Return and sets Handled when one answer suffices.

#include <QString>
#include <cstdint>

#include "quarv/QMsg.h"

namespace quarv {

QUARV_ENUM(TChatRecvViewType, crvtServer, crvtPublic)

class TBaseUIQCmd : public TQMsg {
  QUARV_QMSG_CLASS(TBaseUIQCmd)
};

class TBaseUIConfCmd : public TBaseUIQCmd {
  QUARV_QMSG_CLASS(TBaseUIConfCmd)
};

class TUIQueryReminderCmd : public TBaseUIQCmd {
  QUARV_QMSG_CLASS(TUIQueryReminderCmd)

 public:
  // The object and the reminder message class asked for (not published).
  const TRttiObject* DestObject = nullptr;
  const TClassInfo* ReminderClass = nullptr;
};

class TUIConfOpenUserVideoCmd : public TBaseUIConfCmd {
  QUARV_QMSG_CLASS(TUIConfOpenUserVideoCmd)

 public:
  bool IsSyncVideo = false;
  QString PositionXml;
  int64_t UserID = 0;
  // The device to open, owned by the data model (not published).
  const TRttiObject* VideoDevice = nullptr;
};

class TUIConfVideoDblClickCmd : public TBaseUIConfCmd {
  QUARV_QMSG_CLASS(TUIConfVideoDblClickCmd)

 public:
  QString DeviceID;
  int64_t UserID = 0;
};

class TUIConfQueryVideoPositionCmd : public TBaseUIConfCmd {
  QUARV_QMSG_CLASS(TUIConfQueryVideoPositionCmd)

 public:
  QString DeviceID;
  int64_t UserID = 0;
};

class TUIConfMainFormFocusCmd : public TBaseUIConfCmd {
  QUARV_QMSG_CLASS(TUIConfMainFormFocusCmd)
};

class TUIConfStartPublicChatCmd : public TBaseUIConfCmd {
  QUARV_QMSG_CLASS(TUIConfStartPublicChatCmd)
};

class TUIConfQueryVideoListFrameByMousePosCmd : public TBaseUIConfCmd {
  QUARV_QMSG_CLASS(TUIConfQueryVideoListFrameByMousePosCmd)

 public:
  // The mouse position on the screen (not published).
  int X = 0;
  int Y = 0;
};

class TUIConfVideoWndDragListFrameCmd : public TBaseUIConfCmd {
  QUARV_QMSG_CLASS(TUIConfVideoWndDragListFrameCmd)

 public:
  QString DeviceID;
  int64_t UserID = 0;
};

class TUIConfShowSysInfoCmd : public TBaseUIConfCmd {
  QUARV_QMSG_CLASS(TUIConfShowSysInfoCmd)

 public:
  TChatRecvViewType ShowType = crvtServer;
};

class TUIConfActiveCurrWBoardPageCmd : public TBaseUIConfCmd {
  QUARV_QMSG_CLASS(TUIConfActiveCurrWBoardPageCmd)
};

class TUIConfStopVideoPollingCmd : public TBaseUIConfCmd {
  QUARV_QMSG_CLASS(TUIConfStopVideoPollingCmd)
};

}  // namespace quarv
