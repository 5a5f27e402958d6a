# The new crowd and new discussion dialogs.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/NewCrowdFrm.h
  src/NewCrowdFrm.cpp
  include/quarv/NewDiscussionFrm.h
  src/NewDiscussionFrm.cpp
  src/NewGroupsRegister.cpp
)
