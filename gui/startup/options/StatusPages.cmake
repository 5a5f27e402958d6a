target_sources(PalvoGuiOptions PRIVATE
  include/quarv/SysOptionsAutoReplyFram.h
  include/quarv/SysOptionsEmailDetectFram.h
  include/quarv/SysOptionsOnlineStatusFram.h
  include/quarv/SysOptionsReminderFram.h
  src/StatusPagesRegister.cpp
  src/SysOptionsAutoReplyFram.cpp
  src/SysOptionsEmailDetectFram.cpp
  src/SysOptionsOnlineStatusFram.cpp
  src/SysOptionsReminderFram.cpp
)
