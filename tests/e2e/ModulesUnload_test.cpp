// Every shipped module in one real core: each registers its handlers (and
// those of its base classes) at load and removes every one of them when the
// core uninitialises it. A handler left behind would be called into a module
// that has shut down.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LoadedBus.h"

namespace {

TEST(ModulesUnload, NoModuleLeavesAHandlerOnTheBus) {
  testbus::LoadedBus bus(
      {"Tickora", "Uplinx", "Storvik", "Duplet", "Parlix", "Ferrix", "Sonvex", "Optrel", "Babbro", "Kistra",
       "Clanvo", "Moterra", "Postlo", "Renvolt", "Ballox", "Textora", "Facetto", "Skribo"},
      "<C2SProxy><ipv4 value=\"127.0.0.1\"/></C2SProxy><Proxy><type>0</type></Proxy>\n");
  ASSERT_TRUE(bus.Start({}));

  // A handler of each module's own class and of the shared base classes is
  // there, so the check below is not vacuous.
  const std::vector<std::string> loaded = bus.Bus().RegisteredHandlers();
  for (const char* owner :
       {"ClientConfig::",    "CTickora::", "CUplinx::",           "CStorvik::",
        "CDuplet::",         "ImUser::",   "CAudioIMStrategy::",  "CWebManagerController::",
        "CFileController::", "CSonvex::",  "COptrel::",           "CBabbro::",
        "CKistra::",         "CClanvo::",  "CGroupFile::",        "CDissGroupOper::",
        "CMoterra::",        "CRenvolt::", "CGlobalController::", "CMediaController::OnUseProxy",
        "CPostlo::",         "CBallox::",  "CTextora::",          "CFacetto::",
        "CSkribo::"}) {
    EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(), [&](const std::string& handler) {
      return handler.find(owner) != std::string::npos;
    })) << owner;
  }

  bus.Bus().UninitModules();
  EXPECT_EQ(bus.Bus().RegisteredHandlers(), std::vector<std::string>{});
}

}  // namespace
