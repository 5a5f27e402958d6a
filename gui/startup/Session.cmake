# The program Palvo (build/bin/Palvo).
add_executable(Palvo main.cpp)
target_link_libraries(Palvo PRIVATE Palvo::GuiStartup)
target_compile_definitions(Palvo PRIVATE QT_NO_CAST_FROM_ASCII)
