# The crowds and discussions tab: both lists and their pages.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/GroupChatCommands.h
  include/quarv/IMCrowdDiscussionFrame.h
  include/quarv/IMCrowdListBox.h
  include/quarv/IMCrowdListFrame.h
  include/quarv/IMDiscussionListBox.h
  include/quarv/IMDiscussionListFrame.h
  include/quarv/IMGroupListBox.h
  include/quarv/IMGroupListFrame.h
  include/quarv/IMPageHeader.h
  src/CrowdTabRegister.cpp
  src/GroupChatCommands.cpp
  src/IMCrowdDiscussionFrame.cpp
  src/IMCrowdListBox.cpp
  src/IMCrowdListFrame.cpp
  src/IMDiscussionListBox.cpp
  src/IMDiscussionListFrame.cpp
  src/IMGroupListBox.cpp
  src/IMGroupListFrame.cpp
  src/IMPageHeader.cpp
)
