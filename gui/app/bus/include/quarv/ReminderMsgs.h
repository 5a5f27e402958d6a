#pragma once

// The reminder kinds. Each class is the kind of a pending reminder
// (MsgReminder.h), and an instance of it is the message sent when a reminder
// of that kind is taken. GroupOrUser is the user or group the reminder is
// about; it is not owned and not published (an object is no field of a
// message), so a clone does not carry it.

#include "quarv/QMsg.h"

namespace quarv {

class TBaseReminderMsg : public TQMsg {
  QUARV_QMSG_CLASS(TBaseReminderMsg)

 public:
  TRttiObject* GroupOrUser = nullptr;
};

// Unread chat messages, or an incoming call or share invitation of a conversation.
class TUIPrivateChatReminderMsg : public TBaseReminderMsg {
  QUARV_QMSG_CLASS(TUIPrivateChatReminderMsg)
};

// An invitation to a conference.
class TConfInviteReminderMsg : public TBaseReminderMsg {
  QUARV_QMSG_CLASS(TConfInviteReminderMsg)
};

// A request to be added as a friend.
class TUIAddFriendReminderMsg : public TBaseReminderMsg {
  QUARV_QMSG_CLASS(TUIAddFriendReminderMsg)
};

// A crowd event: application, invitation, acceptance, refusal.
class TUIAddCrowdReminderMsg : public TBaseReminderMsg {
  QUARV_QMSG_CLASS(TUIAddCrowdReminderMsg)
};

// A discussion event.
class TUIAddDiscussionReminderMsg : public TBaseReminderMsg {
  QUARV_QMSG_CLASS(TUIAddDiscussionReminderMsg)
};

// A received SMS.
class TUISmsRecvTextReminderMsg : public TBaseReminderMsg {
  QUARV_QMSG_CLASS(TUISmsRecvTextReminderMsg)
};

}  // namespace quarv
