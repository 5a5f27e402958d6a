# The per-user settings.
target_sources(PalvoGuiStartup PRIVATE
  include/quarv/ConfigClasses.h
  include/quarv/HotKeyMap.h
  include/quarv/MyConfig.h
  src/ConfigClasses.cpp
  src/HotKeyMap.cpp
  src/MyConfig.cpp
)

# The program Palvo (build/bin/Palvo).
add_executable(Palvo main.cpp)
target_link_libraries(Palvo PRIVATE Palvo::GuiStartup Palvo::GuiIm Palvo::GuiOptions Palvo::GuiMedia)
target_compile_definitions(Palvo PRIVATE QT_NO_CAST_FROM_ASCII)
if(PALVO_TSAN)
  # Only the tests run a ThreadSanitizer build of the program: it takes the
  # test programs' settings, which leave out Qt's own uninstrumented threads
  # and make the children Qt starts ordinary forks.
  target_link_libraries(Palvo PRIVATE PalvoTestTsan)
endif()
