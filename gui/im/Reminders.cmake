# The unread-reminder queue and the notice windows.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/MsgReminderMgr.h
  include/quarv/ReminderChatWindows.h
  include/quarv/ReminderForms.h
  include/quarv/ReminderSound.h
  include/quarv/ReminderAvatarButton.h
  include/quarv/BaseReminderFrm.h
  include/quarv/SimpleTextReminderFrm.h
  include/quarv/OnlineReminderFrm.h
  include/quarv/SysNoticeReminderFrm.h
  include/quarv/NewMailReminderFrm.h
  include/quarv/BaseGroupMsgForm.h
  include/quarv/CrowdMsgFrm.h
  include/quarv/DiscussionMsgFrm.h
  src/MsgReminderMgr.cpp
  src/ReminderSound.cpp
  src/ReminderAvatarButton.cpp
  src/BaseReminderFrm.cpp
  src/SimpleTextReminderFrm.cpp
  src/OnlineReminderFrm.cpp
  src/SysNoticeReminderFrm.cpp
  src/NewMailReminderFrm.cpp
  src/BaseGroupMsgForm.cpp
  src/CrowdMsgFrm.cpp
  src/DiscussionMsgFrm.cpp
)
