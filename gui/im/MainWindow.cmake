# The main window: layout, tabs and frames, the base of its tabs' lists,
# search, menus and bus events.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/BaseIMMainFrame.h
  include/quarv/IMMainFrames.h
  include/quarv/IMMainFrm.h
  include/quarv/IMObjectListBox.h
  src/BaseIMMainFrame.cpp
  src/IMMainEvents.cpp
  src/IMMainFrm.cpp
  src/IMObjectListBox.cpp
  src/MainWindowRegister.cpp
)
