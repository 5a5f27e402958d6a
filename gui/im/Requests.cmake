# The friend and crowd request pages of the message manager and the crowd
# answer dialog.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/AddFriendItem.h
  include/quarv/AddFriendMsgsFram.h
  include/quarv/CrowdAcceptRefuseFrm.h
  include/quarv/CrowdSysMsgsFram.h
  include/quarv/JoinCrowdItem.h
  include/quarv/RequestItem.h
  include/quarv/RequestListBox.h
  include/quarv/RequestMsgsFram.h
  src/AddFriendMsgsFram.cpp
  src/CrowdAcceptRefuseFrm.cpp
  src/CrowdSysMsgsFram.cpp
  src/RequestItem.cpp
  src/RequestListBox.cpp
  src/RequestMsgsFram.cpp
  src/RequestsRegister.cpp
)
