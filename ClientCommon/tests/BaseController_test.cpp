/*
 * Checks the life of a controller against a fake core: one effective Initialize, the handler it
 * registers, and the hook run by Uninitialize. The later tests go through the module entry
 * functions, which take a function returning the controller rather than the controller itself.
 * That way a constructor that throws does so inside the entry call, which turns the exception into
 * false. Singleton controllers keep their state for the rest of the process, so those tests use a
 * controller type of their own.
 */
#include "BaseController.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "FakeCore.h"
#include "ModuleEntry.h"
#include "SingletonController.h"
#include "hubrix/MessageIds.h"

namespace {

using fundara_test::FakeCore;

// Registers one handler and counts the calls it gets; the constructor flag decides what
// RegisterMessages returns.
class Controller : public BaseController {
 public:
  explicit Controller(bool starts = true) : m_starts(starts) {}

  bool RegisterMessages() override {
    ++registerCalls;
    // Registered before m_starts is returned, so a controller that reports false still leaves one
    // registration in the core.
    m_core->Register(hubrix::msg::test::kPing, hubrix::MakeHandler<&Controller::OnPing>(), this,
                     "Controller::OnPing", 0);
    return m_starts;
  }
  void OnUninitialize() override { ++hookCalls; }
  std::int32_t OnPing(std::int32_t value) { return value * 2; }

  int registerCalls = 0;
  int hookCalls = 0;

 private:
  bool m_starts;
};

TEST(BaseController, FirstInitializeGivesWhatRegisterMessagesGaveLaterOnesFalse) {
  for (bool starts : {true, false}) {
    SCOPED_TRACE(starts);
    FakeCore first, second;
    Controller controller(starts);
    EXPECT_EQ(controller.Initialize(&first), starts);
    EXPECT_FALSE(controller.Initialize(&first));
    // Another core does not help either: the controller stays bound to the first one and registers
    // nothing in the second.
    EXPECT_FALSE(controller.Initialize(&second));
    EXPECT_EQ(controller.registerCalls, 1);
    EXPECT_EQ(first.Registrations().size(), 1u);
    EXPECT_TRUE(second.Registrations().empty());
    EXPECT_EQ(controller.GetCore(), &first);
  }
}

TEST(BaseController, RegisteredHandlerReachesTheController) {
  FakeCore core;
  Controller controller;
  ASSERT_TRUE(controller.Initialize(&core));
  const auto registrations = core.Registrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].name, "Controller::OnPing");
  EXPECT_EQ(registrations[0].context, &controller);
  hubrix::ArgList args;
  args.push(hubrix::Arg{hubrix::ItemKind::Int, 21, nullptr, nullptr});
  ASSERT_TRUE(registrations[0].handler.Accepts(args));
  // The thunk gets the registered context back as the object to call, so 21 goes through OnPing
  // and comes out as 42.
  EXPECT_EQ(registrations[0].handler.thunk(registrations[0].context, args), 42);
}

TEST(BaseController, UninitializeRunsTheHookAndKeepsTheCore) {
  FakeCore core;
  Controller controller;
  ASSERT_TRUE(controller.Initialize(&core));
  controller.Uninitialize();
  EXPECT_EQ(controller.hookCalls, 1);
  EXPECT_EQ(controller.GetCore(), &core);
  // Uninitialize does not make the controller new again: a second Initialize is refused even with
  // the same core.
  EXPECT_FALSE(controller.Initialize(&core));
  EXPECT_EQ(controller.registerCalls, 1);
}

TEST(BaseController, NullCoreIsRefusedAndARealOneStillWorks) {
  FakeCore core;
  Controller controller;
  // The null core is turned away before RegisterMessages runs and does not use up the one
  // Initialize that counts.
  EXPECT_FALSE(controller.Initialize(nullptr));
  EXPECT_EQ(controller.registerCalls, 0);
  EXPECT_TRUE(controller.Initialize(&core));
}

class Plain : public BaseController {
 public:
  bool RegisterMessages() override { return true; }
};

TEST(BaseController, DefaultHookDoesNothing) {
  FakeCore core;
  Plain controller;
  ASSERT_TRUE(controller.Initialize(&core));
  controller.Uninitialize();
  EXPECT_TRUE(core.Registrations().empty());
  EXPECT_TRUE(core.Messages().empty());
}

// Its constructor fails on the first attempt only.
class Flaky : public BaseController {
 public:
  // Static, because the count must outlive the instance whose constructor threw.
  static inline int attempts = 0;
  Flaky() {
    if (++attempts == 1) throw std::runtime_error("no resources yet");
  }
  bool RegisterMessages() override { return true; }
};

BaseController& FlakyController() { return Fundara::ModuleSingleton<Flaky>(); }

TEST(ModuleEntry, ControllerThatFailsToBuildGivesFalseAndIsTriedAgain) {
  FakeCore core;
  EXPECT_FALSE(Fundara::module::Initialize(&FlakyController, &core));
  EXPECT_TRUE(Fundara::module::Initialize(&FlakyController, &core));
  // The second call built the controller and initialised it; this one finds the same instance and
  // is refused as a repeat, so attempts stays at 2.
  EXPECT_FALSE(Fundara::module::Initialize(&FlakyController, &core));
  EXPECT_EQ(Flaky::attempts, 2);
  EXPECT_EQ(&FlakyController(), &FlakyController());
}

class Throwing : public BaseController {
 public:
  bool RegisterMessages() override { throw std::runtime_error("bad configuration"); }
  void OnUninitialize() override { throw std::runtime_error("still busy"); }
};

BaseController& ThrowingController() { return Fundara::ModuleSingleton<Throwing>(); }

TEST(ModuleEntry, ExceptionsStayInsideTheModule) {
  FakeCore core;
  EXPECT_FALSE(Fundara::module::Initialize(&ThrowingController, &core));
  EXPECT_NO_THROW(Fundara::module::Uninitialize(&ThrowingController));
}

#ifndef NDEBUG
// A type of its own gives it a destroyed flag of its own, apart from the other singletons.
class Gone : public Plain {};

// The flag is set inside the death test's statement, which runs in a child process, so this
// process keeps its own value. The expected text is that of a failed assertion, hence the NDEBUG
// guard around the test.
TEST(ModuleEntryDeathTest, AskingForADestroyedControllerStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        singleton_wrapper<Gone>::m_is_destroyed = true;
        Fundara::ModuleSingleton<Gone>();
      },
      "! singleton_wrapper< T >::m_is_destroyed");
}
#endif

}  // namespace
