#include "quarv/MsgReminderMgr.h"

namespace quarv {

// The listeners for friend, crowd, discussion, conference, SMS, server-notice
// and e-mail events, and the texts of popped crowd and discussion reminders.

}  // namespace quarv
