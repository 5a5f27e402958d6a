// main() of every unit-test program: sets the test environment that the build
// baked in (folders, Qt's offscreen platform), unless the caller set it already.
// Compiled once for all test programs; each program brings its own environment
// (palvo_add_test generates the definition).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// "NAME=value" entries separated by '\037'.
extern "C" const char palvo_test_env[];

int main(int argc, char** argv) {
  const std::string env = palvo_test_env;
  std::size_t start = 0;
  while (start < env.size()) {
    std::size_t end = env.find('\037', start);
    if (end == std::string::npos) end = env.size();
    std::string entry = env.substr(start, end - start);
    auto eq = entry.find('=');
    if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 0);
    start = end + 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
