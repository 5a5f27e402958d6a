// The folder of the library that holds an address: the test program's own
// for one of its functions, "./" for an address no library holds.

#include "util/ModuleFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace {

TEST(ModuleFolder, TheFolderOfTheProgramAndOfNothing) {
  char self[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string folder =
      palvo::util::ModuleFolderOf(reinterpret_cast<const void*>(&palvo::util::ModuleFolderOf));
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(folder, std::filesystem::path(self).parent_path()));
  EXPECT_EQ(palvo::util::ModuleFolderOf(nullptr), "./");
}

}  // namespace
