# Tests: see the include in CMakeLists.txt.
