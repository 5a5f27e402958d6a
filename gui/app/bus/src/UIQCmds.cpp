/*
 * Describes the commands of the user interface as a small class tree: TBaseUIQCmd stands on TQMsg,
 * TBaseUIConfCmd on TBaseUIQCmd, and the TUIConf commands on the latter. TUIQueryReminderCmd hangs
 * directly under TBaseUIQCmd. The tree groups the classes but does not widen a subscription, since
 * the bus delivers by exact class: a handler has to subscribe to each concrete command it serves.
 */
#include "quarv/UIQCmds.h"

namespace quarv {

// The two bases list no fields, so a command that concerns a user or a device lists UserID or
// DeviceID itself.
QUARV_QMSG_INFO(TBaseUIQCmd, TQMsg)
QUARV_QMSG_END(TBaseUIQCmd)

QUARV_QMSG_INFO(TBaseUIConfCmd, TBaseUIQCmd)
QUARV_QMSG_END(TBaseUIConfCmd)

QUARV_QMSG_INFO(TUIQueryReminderCmd, TBaseUIQCmd)
QUARV_QMSG_END(TUIQueryReminderCmd)

QUARV_QMSG_INFO(TUIConfOpenUserVideoCmd, TBaseUIConfCmd)
QUARV_QMSG_FIELD(IsSyncVideo)
QUARV_QMSG_FIELD(PositionXml)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_END(TUIConfOpenUserVideoCmd)

QUARV_QMSG_INFO(TUIConfVideoDblClickCmd, TBaseUIConfCmd)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_END(TUIConfVideoDblClickCmd)

QUARV_QMSG_INFO(TUIConfQueryVideoPositionCmd, TBaseUIConfCmd)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_END(TUIConfQueryVideoPositionCmd)

QUARV_QMSG_INFO(TUIConfMainFormFocusCmd, TBaseUIConfCmd)
QUARV_QMSG_END(TUIConfMainFormFocusCmd)

QUARV_QMSG_INFO(TUIConfStartPublicChatCmd, TBaseUIConfCmd)
QUARV_QMSG_END(TUIConfStartPublicChatCmd)

QUARV_QMSG_INFO(TUIConfQueryVideoListFrameByMousePosCmd, TBaseUIConfCmd)
QUARV_QMSG_END(TUIConfQueryVideoListFrameByMousePosCmd)

QUARV_QMSG_INFO(TUIConfVideoWndDragListFrameCmd, TBaseUIConfCmd)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_END(TUIConfVideoWndDragListFrameCmd)

QUARV_QMSG_INFO(TUIConfShowSysInfoCmd, TBaseUIConfCmd)
QUARV_QMSG_FIELD(ShowType)
QUARV_QMSG_END(TUIConfShowSysInfoCmd)

QUARV_QMSG_INFO(TUIConfActiveCurrWBoardPageCmd, TBaseUIConfCmd)
QUARV_QMSG_END(TUIConfActiveCurrWBoardPageCmd)

QUARV_QMSG_INFO(TUIConfStopVideoPollingCmd, TBaseUIConfCmd)
QUARV_QMSG_END(TUIConfStopVideoPollingCmd)

}  // namespace quarv
