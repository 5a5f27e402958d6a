# The reminder queue's listeners for friend, crowd, discussion, conference,
# SMS, server-notice and e-mail events, and the texts of popped crowd and
# discussion reminders.
target_sources(PalvoGuiIm PRIVATE
  src/MsgReminderRules.h
  src/MsgReminderNotices.cpp
)
