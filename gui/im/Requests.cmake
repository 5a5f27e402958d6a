# The friend and crowd request pages of the message manager and the crowd
# answer dialog.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/AddFriendMsgsFram.h
  include/quarv/CrowdSysMsgsFram.h
  src/AddFriendMsgsFram.cpp
  src/CrowdSysMsgsFram.cpp
  src/RequestsRegister.cpp
)
