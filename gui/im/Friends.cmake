# The friends tab: the friend list and its frame, the delete-friend dialog.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/DeleteFriendFrm.h
  include/quarv/FriendListRows.h
  include/quarv/FriendUserDrawOptions.h
  include/quarv/GroupMenuItem.h
  include/quarv/IMFriendListBox.h
  include/quarv/IMFriendsFrame.h
  src/DeleteFriendFrm.cpp
  src/FriendListRows.cpp
  src/FriendUserDrawOptions.cpp
  src/FriendsRegister.cpp
  src/GroupMenuItem.cpp
  src/IMFriendListBox.cpp
  src/IMFriendsFrame.cpp
)
