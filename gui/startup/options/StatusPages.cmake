target_sources(PalvoGuiOptions PRIVATE
  include/quarv/EditAutoReplyFrm.h
  include/quarv/EditFastReplyFrm.h
  include/quarv/EditUserStatusFrm.h
  include/quarv/SysOptionsAutoReplyFram.h
  include/quarv/SysOptionsEmailDetectFram.h
  include/quarv/SysOptionsOnlineStatusFram.h
  include/quarv/SysOptionsReminderFram.h
  src/EditAutoReplyFrm.cpp
  src/EditFastReplyFrm.cpp
  src/EditUserStatusFrm.cpp
  src/StatusPagesRegister.cpp
  src/SysOptionsAutoReplyFram.cpp
  src/SysOptionsEmailDetectFram.cpp
  src/SysOptionsOnlineStatusFram.cpp
  src/SysOptionsReminderFram.cpp
)
