# The friends tab: the friend list and its frame, the delete-friend dialog.
target_sources(PalvoGuiIm PRIVATE
  src/FriendsRegister.cpp
)
