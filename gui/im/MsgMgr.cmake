# The message manager: chat history and system message pages, announcements.
target_sources(PalvoGuiIm PRIVATE
  src/MsgMgrRegister.cpp
  src/MsgMgrMainFrm.cpp
  src/ChatMsgMgrFram.cpp
  src/AllSysMsgMgrFram.cpp
  src/SysNoticeMsgsFram.cpp
  include/quarv/MsgMgrMainFrm.h
  include/quarv/ChatMsgMgrFram.h
  include/quarv/AllSysMsgMgrFram.h
  include/quarv/SysNoticeMsgsFram.h
)
