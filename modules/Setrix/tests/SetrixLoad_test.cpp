// The core loading the real Setrix.so from a folder of its own, as a product
// start does: the shipped copy beside the module, the working copy in the
// data folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "HubrixImpl.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

namespace fs = std::filesystem;

TEST(SetrixLoad, CoreStartsWithTheRealModuleAndReadsTheTraceSetting) {
  std::string pattern = (fs::temp_directory_path() / "setrix-load-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  const fs::path modules = root / "bin";
  const fs::path data = root / "data";
  fs::create_directories(modules);
  fs::create_directories(data);
  // The core's log goes under the test's folder, never the real home.
  setenv("XDG_DATA_HOME", root.c_str(), 1);
  fs::copy_file(fs::path(std::getenv("PALVO_BIN_DIR")) / "Setrix.so", modules / "Setrix.so");
  std::ofstream(modules / "quarvplatform.cfg")
      << "<quarvplatform>\n  <controllers>\n  </controllers>\n  <log>\n    <level>0</level>\n  </log>\n"
         "  <C2SProxy>\n    <ipv4 value=\"127.0.0.1\"/>\n  </C2SProxy>\n</quarvplatform>\n";

  {
    hubrix::HubrixImpl bus;
    bus.SetModuleDir(modules.string());
    bus.SetBaseDir(data.c_str());
    ASSERT_TRUE(bus.Init());
    EXPECT_TRUE(bus.TracingOn());  // "log/level" 0 was read through the module
    EXPECT_TRUE(fs::exists(data / "quarvplatform.cfg"));
    EXPECT_TRUE(fs::exists(data / "quarvplatform.cfg.bak"));

    char address[64] = {};
    ParamXml params;
    params.AddBytes(address, sizeof(address));
    EXPECT_EQ(bus.Invoke(hubrix::msg::kGetServerAddress, params.ToString()), 9);
    EXPECT_STREQ(address, "127.0.0.1");
    params.Clear();
    params.AddInt(4);
    EXPECT_EQ(bus.Invoke(hubrix::msg::kHasController, params.ToString()), 0);
    bus.Uninit();
    EXPECT_EQ(bus.Invoke(hubrix::msg::kGetServerAddress, ""), -1);
  }
  fs::remove_all(root);
}

}  // namespace
