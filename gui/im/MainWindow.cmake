# The main window: layout, tabs and frames, search, menus and bus events.
target_sources(PalvoGuiIm PRIVATE
  src/MainWindowRegister.cpp
)
