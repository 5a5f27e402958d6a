# The message manager: chat history and system message pages, announcements.
target_sources(PalvoGuiIm PRIVATE
  src/MsgMgrRegister.cpp
)
