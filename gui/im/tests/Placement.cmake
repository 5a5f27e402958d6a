# Placement, hot keys, update and about.

# Offscreen: the auto-hide table and slide on the manual clock, closing and
# minimising, the hot keys on the fake.
palvo_add_test(Placement_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/gui/foundation/tests/LeakSuppressions.cpp
    Placement_test.cpp
  LIBS Palvo::GuiIm Palvo::TestSupport Qt6::Test)
target_include_directories(Placement_test PRIVATE ${PROJECT_SOURCE_DIR}/gui/foundation/tests)
add_dependencies(Placement_test palvo_data)
