/*
 * Describes the reminder messages as a family under TBaseReminderMsg, none of them with a listed
 * field, so the class alone tells one reminder from another. Because the bus delivers by exact
 * class, a handler for the base does not receive the derived reminders.
 */
#include "quarv/ReminderMsgs.h"

namespace quarv {

QUARV_QMSG_INFO(TBaseReminderMsg, TQMsg)
QUARV_QMSG_END(TBaseReminderMsg)

QUARV_QMSG_INFO(TUIPrivateChatReminderMsg, TBaseReminderMsg)
QUARV_QMSG_END(TUIPrivateChatReminderMsg)

QUARV_QMSG_INFO(TConfInviteReminderMsg, TBaseReminderMsg)
QUARV_QMSG_END(TConfInviteReminderMsg)

QUARV_QMSG_INFO(TUIAddFriendReminderMsg, TBaseReminderMsg)
QUARV_QMSG_END(TUIAddFriendReminderMsg)

QUARV_QMSG_INFO(TUIAddCrowdReminderMsg, TBaseReminderMsg)
QUARV_QMSG_END(TUIAddCrowdReminderMsg)

QUARV_QMSG_INFO(TUIAddDiscussionReminderMsg, TBaseReminderMsg)
QUARV_QMSG_END(TUIAddDiscussionReminderMsg)

QUARV_QMSG_INFO(TUISmsRecvTextReminderMsg, TBaseReminderMsg)
QUARV_QMSG_END(TUISmsRecvTextReminderMsg)

}  // namespace quarv
