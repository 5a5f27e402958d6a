/*
 * Publishes the members of the application-sharing messages. Each block names a class and its
 * parent, lists the members to publish and closes with the same class name. A member left out of
 * its block still works in C++ code, but a clone does not carry it.
 */
#include "quarv/AppShareMsgs.h"

namespace quarv {

// Only the invitation publishes the user ids. The other one-to-one messages publish SessionID
// alone, so a subscriber that needs the host later must remember it from here.
QUARV_QMSG_INFO(TAppShareImChatInviteMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_FIELD(FromUserID)
QUARV_QMSG_FIELD(HostUserID)
QUARV_QMSG_END(TAppShareImChatInviteMsg)

QUARV_QMSG_INFO(TAppShareImChatAcceptedMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_END(TAppShareImChatAcceptedMsg)

QUARV_QMSG_INFO(TAppShareImChatRefusedMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_END(TAppShareImChatRefusedMsg)

QUARV_QMSG_INFO(TAppShareImChatClosedMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_END(TAppShareImChatClosedMsg)

QUARV_QMSG_INFO(TAppShareImControlApplyMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_END(TAppShareImControlApplyMsg)

QUARV_QMSG_INFO(TAppShareImControlAcceptedMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_END(TAppShareImControlAcceptedMsg)

QUARV_QMSG_INFO(TAppShareImControlRefusedMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_END(TAppShareImControlRefusedMsg)

QUARV_QMSG_INFO(TAppShareImControlReleasedMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_END(TAppShareImControlReleasedMsg)

QUARV_QMSG_INFO(TAppShareRecvControlDataMsg, TBaseStreamQMsg)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_END(TAppShareRecvControlDataMsg)

QUARV_QMSG_INFO(TAppShareGroupCreatedMsg, TQMsg)
QUARV_QMSG_FIELD(GroupType)
QUARV_QMSG_FIELD(GroupID)
QUARV_QMSG_FIELD(HostUserID)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_END(TAppShareGroupCreatedMsg)

QUARV_QMSG_INFO(TAppShareGroupDestroyedMsg, TQMsg)
QUARV_QMSG_FIELD(DeviceID)
QUARV_QMSG_END(TAppShareGroupDestroyedMsg)

}  // namespace quarv
