# The new crowd and new discussion dialogs.
target_sources(PalvoGuiIm PRIVATE
  src/NewGroupsRegister.cpp
)
