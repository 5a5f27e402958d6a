#include "base/Functor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Fundara::callback::Functor;
using Fundara::callback::MakeFunctor;

std::vector<std::string> g_seen;

void TakeByValue(std::string text) {
  g_seen.push_back(text);
  text += "-changed";
}

void TakeConstRef(const std::string& text) { g_seen.push_back(text); }

void TakeRef(std::string& text) {
  text += "+";
  g_seen.push_back(text);
}

int Reconnect(void* timer, void* controller, const std::vector<std::string>& mediaIds,
              const std::string& host, int port) {
  g_seen.push_back(std::to_string(timer != nullptr) + std::to_string(controller != nullptr) + ":" +
                   std::to_string(mediaIds.size()) + ":" + host + ":" + std::to_string(port));
  return 7;
}

class FunctorTest : public ::testing::Test {
 protected:
  void SetUp() override { g_seen.clear(); }
};

TEST_F(FunctorTest, ByValueParameterGetsAFreshCopyOnEveryRun) {
  std::unique_ptr<Functor> f(MakeFunctor(&TakeByValue, std::string("stored")));
  (*f)();
  (*f)();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"stored", "stored"}));
}

TEST_F(FunctorTest, ConstRefParameterKeepsItsOwnCopy) {
  auto caller = std::make_unique<std::string>("before");
  std::unique_ptr<Functor> f(MakeFunctor(&TakeConstRef, *caller));
  *caller = "after";
  caller.reset();
  (*f)();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"before"}));
}

TEST_F(FunctorTest, ReferenceParameterSeesTheStoredValue) {
  std::string caller = "v";
  std::unique_ptr<Functor> f(MakeFunctor(&TakeRef, caller));
  (*f)();
  (*f)();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"v+", "v++"}));
  EXPECT_EQ(caller, "v");
}

TEST_F(FunctorTest, FiveValuesReachTheFunctionInOrder) {
  int timer = 0, controller = 0;
  std::vector<std::string> ids{"a", "b", "c"};
  std::unique_ptr<Fundara::callback::StaticFunctor5<int, void*, void*, const std::vector<std::string>&,
                                                    const std::string&, int>>
      f(MakeFunctor(&Reconnect, static_cast<void*>(&timer), static_cast<void*>(&controller), ids,
                    std::string("10.0.0.1"), 8000));
  ids.clear();
  (*f)();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"11:3:10.0.0.1:8000"}));
}

// Counts live copies, to see what a functor keeps and destroys.
struct Tracked {
  static inline int live = 0;
  Tracked() { ++live; }
  Tracked(const Tracked&) { ++live; }
  ~Tracked() { --live; }
};

struct Target {
  int calls = 0;
  void Use(Tracked) { ++calls; }
};

TEST_F(FunctorTest, DeletingAnUnrunFunctorDestroysItsValuesOnly) {
  Target target;
  {
    Tracked value;
    Functor* f = MakeFunctor(&target, &Target::Use, value);
    EXPECT_EQ(Tracked::live, 2);
    delete f;
    EXPECT_EQ(Tracked::live, 1);
  }
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_EQ(target.calls, 0);
}

struct Left {
  virtual ~Left() = default;
  int left = 1;
};

// A second base: its members need the object pointer adjusted.
struct Recorder {
  virtual ~Recorder() = default;
  std::vector<std::string> calls;
  void M0() { calls.push_back("0"); }
  void M1(int a) { calls.push_back("1:" + std::to_string(a)); }
  void M2(int a, const std::string& b) { calls.push_back("2:" + std::to_string(a) + b); }
  void M3(int a, int b, int c) { calls.push_back("3:" + std::to_string(a + b + c)); }
  int M4(int a, int b, int c, std::string d) {
    calls.push_back("4:" + std::to_string(a + b + c) + d);
    return 0;
  }
  void Const(int a) const { constCalls.push_back(a); }
  mutable std::vector<int> constCalls;
};

struct Controller : Left, Recorder {};

TEST_F(FunctorTest, MemberFunctorsOfEveryArityCallTheRightSubobject) {
  Controller controller;
  std::vector<std::unique_ptr<Functor>> functors;
  functors.emplace_back(MakeFunctor(&controller, &Recorder::M0));
  functors.emplace_back(MakeFunctor(&controller, &Recorder::M1, 1));
  functors.emplace_back(MakeFunctor(&controller, &Recorder::M2, 2, std::string("x")));
  functors.emplace_back(MakeFunctor(&controller, &Recorder::M3, 1, 1, 1));
  functors.emplace_back(MakeFunctor(&controller, &Recorder::M4, 1, 1, 2, std::string("y")));
  functors.emplace_back(MakeFunctor(&controller, &Recorder::Const, 9));
  for (auto& f : functors) (*f)();
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"0", "1:1", "2:2x", "3:3", "4:4y"}));
  EXPECT_EQ(controller.constCalls, (std::vector<int>{9}));
  EXPECT_EQ(controller.left, 1);
}

TEST_F(FunctorTest, NamedShapesAreTheFamily) {
  Recorder recorder;
  Fundara::callback::MemberFunctor2<Recorder, void, int, const std::string&>* f =
      MakeFunctor(&recorder, &Recorder::M2, 5, std::string("z"));
  std::unique_ptr<Functor> owner(f);
  (*owner)();
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"2:5z"}));
}

}  // namespace
