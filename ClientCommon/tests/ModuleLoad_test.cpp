// The module contract as the core sees it: a module library built on the
// runtime, loaded with dlopen and entered through its C exports.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FakeCore.h"
#include "ModuleEntry.h"
#include "TestSupport.h"
#include "hubrix/MessageIds.h"

namespace {

namespace fs = std::filesystem;
using fundara_test::FakeCore;

// A private copy of a test module, so each test gets a fresh library with
// fresh statics even when the tests share one process. Like the core, the
// test never unloads a module: its statics go at process exit.
class LoadedModule {
 public:
  explicit LoadedModule(const std::string& name) {
    const char* binDir = std::getenv("PALVO_BIN_DIR");
    const fs::path source = fs::path(binDir ? binDir : ".") / (name + ".so");
    char pattern[] = "/tmp/fundara-module-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    const fs::path dir = pattern;
    const fs::path copy = dir / (name + ".so");
    std::error_code error;
    fs::copy_file(source, copy, error);
    if (error) {
      m_error = source.string() + ": " + error.message();
      fs::remove_all(dir, error);
      return;
    }
    m_handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) m_error = dlerror();
    // The mapped library stays usable once its file is gone.
    fs::remove_all(dir, error);
  }

  bool loaded() const { return m_handle != nullptr; }
  const std::string& error() const { return m_error; }

  template <typename Fn>
  Fn Find(const char* symbol) const {
    return reinterpret_cast<Fn>(dlsym(m_handle, symbol));
  }
  bool Initialize(CoreInterface* core) const {
    return Find<Fundara::module::InitializeFn>(Fundara::module::kInitializeSymbol)(core);
  }
  void Uninitialize() const { Find<Fundara::module::UninitializeFn>(Fundara::module::kUninitializeSymbol)(); }
  int ControllersBuilt() const { return Find<int (*)()>("FundaraTestModule_ControllersBuilt")(); }
  int (*DestroyedWithPoolRunning() const)() {
    return Find<int (*)()>("FundaraTestModule_DestroyedWithPoolRunning");
  }

 private:
  void* m_handle = nullptr;
  std::string m_error;
};

#define ASSERT_LOADED(module) ASSERT_TRUE((module).loaded()) << (module).error()

TEST(ModuleLoad, ExportsTheContractAndKeepsTheRestHidden) {
  LoadedModule module("FundaraTestModule");
  ASSERT_LOADED(module);
  EXPECT_NE(module.Find<void*>("InitializeModule"), nullptr);
  EXPECT_NE(module.Find<void*>("UninitializeModule"), nullptr);
  EXPECT_NE(module.Find<void*>("_ZN7Fundara5Mutex4lockEv"), nullptr);
  EXPECT_NE(module.Find<void*>("_ZN7Fundara10MutexProxyC1ERNS_5MutexE"), nullptr);
  EXPECT_EQ(module.Find<void*>("_Z19GetModuleControllerv"), nullptr);
  EXPECT_EQ(module.Find<void*>("_ZN7Fundara16GlobalWorkerPoolEv"), nullptr);
}

TEST(ModuleLoad, InitializeOnceThenUninitializeForGood) {
  LoadedModule module("FundaraTestModule");
  ASSERT_LOADED(module);
  FakeCore core, other;
  EXPECT_TRUE(module.Initialize(&core));
  const auto registrations = core.Registrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].msgId, hubrix::msg::test::kPing);
  EXPECT_EQ(registrations[0].name, "TestController::OnPing");
  hubrix::ArgList args;
  args.push(hubrix::Arg{hubrix::ItemKind::Int, 9, nullptr, nullptr});
  EXPECT_EQ(registrations[0].handler.thunk(registrations[0].context, args), 10);

  EXPECT_FALSE(module.Initialize(&core));
  EXPECT_FALSE(module.Initialize(&other));
  EXPECT_EQ(core.Registrations().size(), 1u);
  EXPECT_TRUE(other.Registrations().empty());

  module.Uninitialize();
  EXPECT_TRUE(core.Received(hubrix::msg::test::kModuleUninitialized));
  EXPECT_FALSE(module.Initialize(&core));
  EXPECT_EQ(module.ControllersBuilt(), 1);
}

TEST(ModuleLoad, ModuleThatCannotStartGivesFalseEveryTime) {
  LoadedModule module("FundaraFailModule");
  ASSERT_LOADED(module);
  FakeCore core;
  EXPECT_FALSE(module.Initialize(&core));
  EXPECT_FALSE(module.Initialize(&core));
  // What it registered before failing stays; nothing is registered twice.
  EXPECT_EQ(core.Registrations().size(), 1u);
}

TEST(ModuleLoad, LoadingStartsTheGlobalWorkerButBuildsNoController) {
  const int before = fundara_test::ThreadsNamed("GlobalWorker");
  LoadedModule module("FundaraTestModule");
  ASSERT_LOADED(module);
  EXPECT_EQ(module.ControllersBuilt(), 0);
  EXPECT_TRUE(
      fundara_test::Eventually([&] { return fundara_test::ThreadsNamed("GlobalWorker") == before + 1; }));
}

TEST(ModuleLoad, UninitializeBeforeInitializeOnlyBuildsTheController) {
  LoadedModule module("FundaraTestModule");
  ASSERT_LOADED(module);
  FakeCore core;
  module.Uninitialize();
  EXPECT_EQ(module.ControllersBuilt(), 1);
  EXPECT_TRUE(module.Initialize(&core));
}

// Read at exit, after the module's statics are gone.
int (*g_destroyedWithPoolRunning)() = nullptr;
int g_workersBeforeLoad = 0;

void CheckModuleStaticsAtExit() {
  const bool ordered = g_destroyedWithPoolRunning != nullptr && g_destroyedWithPoolRunning() == 1;
  // A joined thread may linger in /proc for a moment.
  const bool stopped = fundara_test::Eventually(
      [] { return fundara_test::ThreadsNamed("GlobalWorker") == g_workersBeforeLoad; });
  std::_Exit(ordered && stopped ? 0 : (ordered ? 3 : 2));
}

TEST(ModuleLoadDeathTest, AtExitTheControllerGoesBeforeTheGlobalWorkerPool) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        g_workersBeforeLoad = fundara_test::ThreadsNamed("GlobalWorker");
        // Registered before the module's statics, so it runs after their destruction.
        std::atexit(&CheckModuleStaticsAtExit);
        LoadedModule module("FundaraTestModule");
        auto* core = new FakeCore;  // outlives the module, as the core does
        if (!module.loaded() || !module.Initialize(core)) std::_Exit(1);
        g_destroyedWithPoolRunning = module.DestroyedWithPoolRunning();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
