# History export and import, and the IP camera viewer.
target_sources(PalvoGuiIm PRIVATE
  include/quarv/BaseHistoryFrm.h
  include/quarv/ExportHistoryFrm.h
  include/quarv/HistoryArchive.h
  include/quarv/IPCameraMainFrm.h
  include/quarv/ImportHistoryFrm.h
  src/BaseHistoryFrm.cpp
  src/ExportHistoryFrm.cpp
  src/HistoryArchive.cpp
  src/HistoryRegister.cpp
  src/IPCameraMainFrm.cpp
  src/ImportHistoryFrm.cpp
)
# The archive runs the engine's online backup and hardening calls itself,
# and cuts names from archives with the one helper for outside names.
find_package(SQLite3 REQUIRED)
target_link_libraries(PalvoGuiIm PRIVATE SQLite::SQLite3 Palvo::CommonUtil)
