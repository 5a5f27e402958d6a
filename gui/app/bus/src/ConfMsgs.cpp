/*
 * Describes the conference messages to the class-info system: entering and leaving, chair and
 * permission changes, video sync, and the state of the server connection. Most carry their data in
 * listed fields, which TQMsg::Assign copies by name. The two video-sync "Opened" messages instead
 * derive from TBaseStreamQMsg and carry bytes. Messages without fields, such as the server
 * connected and disconnected ones, say all they have to say by their class, since the bus selects
 * handlers by exact class.
 */
#include "quarv/ConfMsgs.h"

namespace quarv {

// The class name is written in both the opening and closing macro and each field by its member
// name. Copying between two different message classes pairs fields by these names, so renaming one
// silently ends its pairing with the others.
QUARV_QMSG_INFO(TConfMeEnterResultMsg, TQMsg)
QUARV_QMSG_FIELD(ConfID)
QUARV_QMSG_FIELD(TimeUTC)
QUARV_QMSG_FIELD(ConfXml)
QUARV_QMSG_FIELD(EnterResult)
QUARV_QMSG_END(TConfMeEnterResultMsg)

QUARV_QMSG_INFO(TConfEnterConfEndMsg, TQMsg)
QUARV_QMSG_FIELD(ConfID)
QUARV_QMSG_END(TConfEnterConfEndMsg)

QUARV_QMSG_INFO(TConfMemberEnterMsg, TQMsg)
QUARV_QMSG_FIELD(ConfID)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(TimeUTC)
QUARV_QMSG_FIELD(UserXml)
QUARV_QMSG_END(TConfMemberEnterMsg)

QUARV_QMSG_INFO(TConfMemberExitMsg, TQMsg)
QUARV_QMSG_FIELD(ConfID)
QUARV_QMSG_FIELD(TimeUTC)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_END(TConfMemberExitMsg)

QUARV_QMSG_INFO(TConfMeBeKickedMsg, TQMsg)
QUARV_QMSG_FIELD(Reason)
QUARV_QMSG_END(TConfMeBeKickedMsg)

QUARV_QMSG_INFO(TConfNotifyMsg, TQMsg)
QUARV_QMSG_FIELD(ConfXml)
QUARV_QMSG_FIELD(SrcUserXml)
QUARV_QMSG_END(TConfNotifyMsg)

QUARV_QMSG_INFO(TConfAllSpeakMutedMsg, TQMsg)
QUARV_QMSG_END(TConfAllSpeakMutedMsg)

QUARV_QMSG_INFO(TConfChairChangedMsg, TQMsg)
QUARV_QMSG_FIELD(ConfID)
QUARV_QMSG_FIELD(NewChairID)
QUARV_QMSG_END(TConfChairChangedMsg)

QUARV_QMSG_INFO(TConfApplyPermissionMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(PermissionType)
QUARV_QMSG_END(TConfApplyPermissionMsg)

QUARV_QMSG_INFO(TConfPermissionGrantedMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(PermissionType)
QUARV_QMSG_FIELD(PermissionStatus)
QUARV_QMSG_END(TConfPermissionGrantedMsg)

QUARV_QMSG_INFO(TConfSyncVideoToPCOpenedMsg, TBaseStreamQMsg)
QUARV_QMSG_END(TConfSyncVideoToPCOpenedMsg)

QUARV_QMSG_INFO(TConfSyncVideoPosToPCChangedMsg, TQMsg)
QUARV_QMSG_FIELD(DstUserID)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_FIELD(PositionXml)
QUARV_QMSG_END(TConfSyncVideoPosToPCChangedMsg)

QUARV_QMSG_INFO(TConfSyncVideoToPCCanceledMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_END(TConfSyncVideoToPCCanceledMsg)

QUARV_QMSG_INFO(TConfSyncVideoToMobileOpenedMsg, TBaseStreamQMsg)
QUARV_QMSG_END(TConfSyncVideoToMobileOpenedMsg)

QUARV_QMSG_INFO(TConfSyncVideoToMobileCanceledMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_END(TConfSyncVideoToMobileCanceledMsg)

QUARV_QMSG_INFO(TConfServerConnectedMsg, TQMsg)
QUARV_QMSG_END(TConfServerConnectedMsg)

QUARV_QMSG_INFO(TConfServerDisconnectedMsg, TQMsg)
QUARV_QMSG_END(TConfServerDisconnectedMsg)

}  // namespace quarv
