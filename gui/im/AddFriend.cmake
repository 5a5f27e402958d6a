# The add-friend dialog: requests, answers and their outcome.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/AddFriendFrm.h
  src/AddFriendFrm.cpp
  src/AddFriendRegister.cpp
)
