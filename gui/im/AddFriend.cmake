# The add-friend dialog: requests, answers and their outcome.
target_sources(PalvoGuiIm PRIVATE
  src/AddFriendRegister.cpp
)
