# The unread-reminder queue and the notice windows.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/MsgReminderMgr.h
  include/quarv/ReminderForms.h
  src/MsgReminderMgr.cpp
  src/ReminderForms.cpp
)
