// main() of every unit-test program: sets the test environment that the build
// wrote beside the program (folders, Qt's offscreen platform), unless the
// caller set it already. Compiled once for all test programs; each program's
// environment is in "<program>.env" (palvo_add_test writes it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// "NAME=value" lines; the file sits beside the program's real path, which a
// test that starts itself again as a child also finds.
bool loadTestEnvironment() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  const std::string path = std::string(self, static_cast<std::size_t>(n)) + ".env";
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "TestMain: cannot read the test environment %s\n", path.c_str());
    return false;
  }
  std::string entry;
  while (std::getline(in, entry)) {
    const auto eq = entry.find('=');
    if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 0);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!loadTestEnvironment()) return 1;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
