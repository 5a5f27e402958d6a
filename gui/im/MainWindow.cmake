# The main window: layout, tabs and frames, search, menus and bus events.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/BaseIMMainFrame.h
  include/quarv/IMMainFrames.h
  include/quarv/IMMainFrm.h
  src/BaseIMMainFrame.cpp
  src/IMMainEvents.cpp
  src/IMMainFrm.cpp
  src/MainWindowRegister.cpp
)
