/*
 * Runs a real bus against module libraries copied into a throwaway folder and checks which modules
 * end up answering, what remains after a failed load, and whether tracing is on. A test picks the
 * modules and the text of modules.txt, starts the bus on that folder, then probes it with Invoke:
 * a module's own number means its handler is registered, -1 means nobody answers. Setrix turns
 * modules.txt into configuration, so a test that wants its settings read must copy it as well.
 * Folder and text have to be in place before the bus starts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "HubrixImpl.h"
#include "hubrix/MessageIds.h"

namespace hubrix::test {
namespace {

namespace fs = std::filesystem;

// A fresh folder holding copies of the named test modules and a modules.txt;
// every copy is a library of its own, so each test starts from unloaded modules.
class ModuleFolder {
 public:
  // CORE_TEST_MODULE_DIR must name the folder of the built modules. A module left out of the list
  // is simply not there to load.
  explicit ModuleFolder(const std::vector<std::string>& modules) {
    std::random_device rd;
    m_dir = fs::temp_directory_path() / ("hubrix-mod-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(m_dir);
    const char* built = std::getenv("CORE_TEST_MODULE_DIR");
    for (const std::string& m : modules) fs::copy_file(fs::path(built) / (m + ".so"), m_dir / (m + ".so"));
  }
  ~ModuleFolder() { fs::remove_all(m_dir); }
  void Config(const std::string& text) { std::ofstream(m_dir / "modules.txt") << text; }
  std::string Path() const { return m_dir.string(); }

 private:
  fs::path m_dir;
};

class ModuleLoadTest : public ::testing::Test {
 protected:
  // The one folder plays two parts: libraries are loaded from the module directory, and Setrix
  // reads modules.txt from the base directory.
  bool Start(ModuleFolder& folder) {
    m_bus.SetModuleDir(folder.Path());
    m_bus.SetBaseDir(folder.Path().c_str());
    return m_bus.Init();
  }
  // Runs after the test body, so the folder's files are already deleted here while its libraries
  // may still be loaded.
  void TearDown() override { m_bus.Uninit(); }
  HubrixImpl m_bus;
};

TEST_F(ModuleLoadTest, LoadsListedModulesAndReadsTheTraceSetting) {
  ModuleFolder folder({"Setrix", "ModA", "ModC"});
  folder.Config("controller=ModA\ncontroller=ModC\nlog/level=0\n");
  ASSERT_TRUE(Start(folder));
  EXPECT_EQ(m_bus.Invoke(hubrix::msg::test::kAnswerA, ""), 42);
  EXPECT_EQ(m_bus.Invoke(hubrix::msg::test::kAnswerC, ""), 43);
  EXPECT_TRUE(m_bus.TracingOn());
  m_bus.Uninit();
  EXPECT_EQ(m_bus.Invoke(hubrix::msg::test::kAnswerA, ""), -1);
}

TEST_F(ModuleLoadTest, StopsAtTheFirstModuleThatDoesNotLoad) {
  ModuleFolder folder({"Setrix", "ModA", "ModC"});
  // ModB is listed but was not copied, so the load fails between two modules that would work.
  folder.Config("controller=ModA\ncontroller=ModB\ncontroller=ModC\nlog/level=0\n");
  EXPECT_FALSE(Start(folder));
  EXPECT_EQ(m_bus.Invoke(hubrix::msg::test::kAnswerA, ""), 42);  // loaded before the failure
  EXPECT_EQ(m_bus.Invoke(hubrix::msg::test::kAnswerC, ""), -1);  // never tried
  EXPECT_FALSE(m_bus.TracingOn());                               // the setting was not read
}

TEST_F(ModuleLoadTest, RefusesNamesThatAreNotPlain) {
  ModuleFolder folder({"Setrix", "ModA"});
  for (const char* name : {"../ModA", "/tmp/ModA", "ModA.so", "Mod A", "", "ModA\n"}) {
    folder.Config(std::string("controller=") + name + "\n");
    HubrixImpl bus;
    bus.SetModuleDir(folder.Path());
    bus.SetBaseDir(folder.Path().c_str());
    EXPECT_FALSE(bus.LoadModule(name)) << name;
  }
}

TEST_F(ModuleLoadTest, DuplicateRefusedAndRefusingModuleLeavesNoHandlers) {
  ModuleFolder folder({"Setrix", "ModA", "ModRefuse"});
  folder.Config("controller=ModA\ncontroller=ModA\n");
  EXPECT_FALSE(Start(folder));
  EXPECT_EQ(m_bus.Invoke(hubrix::msg::test::kAnswerA, ""), 42);

  // ModRefuse registers its handler before it refuses, so the -1 below shows that the registration
  // was taken back.
  EXPECT_FALSE(m_bus.LoadModule("ModRefuse"));
  EXPECT_EQ(m_bus.Invoke(hubrix::msg::test::kAnswerRefused, ""), -1);
}

TEST_F(ModuleLoadTest, MissingConfigurationModuleLeavesABareBus) {
  ModuleFolder folder({"ModA"});
  EXPECT_FALSE(Start(folder));
  EXPECT_EQ(m_bus.Invoke(hubrix::msg::test::kAnswerA, ""), -1);
  EXPECT_FALSE(m_bus.TracingOn());
}

TEST_F(ModuleLoadTest, OnlyACleanNumberSetsTracing) {
  struct Case {
    const char* level;
    bool on;
  };
  // A lenient parser would read "0x", " 0", "" and "abc" as 0 and turn tracing on. Init still
  // succeeds with them: a bad level is no failure.
  for (const Case& c : {Case{"0", true}, Case{"5", false}, Case{"0x", false}, Case{" 0", false},
                        Case{"", false}, Case{"abc", false}}) {
    ModuleFolder folder({"Setrix"});
    folder.Config(std::string("log/level=") + c.level + "\n");
    HubrixImpl bus;
    bus.SetModuleDir(folder.Path());
    bus.SetBaseDir(folder.Path().c_str());
    EXPECT_TRUE(bus.Init());
    EXPECT_EQ(bus.TracingOn(), c.on) << "'" << c.level << "'";
    bus.Uninit();
  }
}

}  // namespace
}  // namespace hubrix::test
