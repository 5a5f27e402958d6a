# History export and import, and the IP camera viewer.
target_sources(PalvoGuiIm PRIVATE
  src/HistoryRegister.cpp
)
