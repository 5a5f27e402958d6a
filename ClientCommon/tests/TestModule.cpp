// A controller module built on the runtime, loaded with dlopen by
// ModuleLoad_test. Built twice: FundaraTestModule, and FundaraFailModule whose
// RegisterMessages reports that it cannot start.

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "ModuleEntry.h"
#include "base/ThreadPool.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"

namespace {

#ifdef FUNDARA_TEST_MODULE_FAILS
constexpr bool kStarts = false;
#else
constexpr bool kStarts = true;
#endif

std::atomic<int> g_controllersBuilt{0};
// Set by a task that the controller's destructor posts to the global worker.
std::atomic<int> g_destroyedWithPoolRunning{0};

void MarkDestroyed(std::shared_ptr<std::promise<void>> done) {
  g_destroyedWithPoolRunning = 1;
  done->set_value();
}

class TestController : public BaseController {
 public:
  TestController() { ++g_controllersBuilt; }

  // Runs at exit, when the core may be gone: it touches only the module.
  ~TestController() override {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    Fundara::GlobalWorkerPool().Post(Fundara::callback::MakeFunctor(&MarkDestroyed, done), 0, true);
    ran.wait_for(std::chrono::seconds(5));
  }

  bool RegisterMessages() override {
    m_core->Register(hubrix::msg::test::kPing, hubrix::MakeHandler<&TestController::OnPing>(), this,
                     "TestController::OnPing", 0);
    return kStarts;
  }

  void OnUninitialize() override {
    if (m_core != nullptr) m_core->Invoke(hubrix::msg::test::kModuleUninitialized, "");
  }

  std::int32_t OnPing(std::int32_t value) { return value + 1; }
};

}  // namespace

PALVO_MODULE_ENTRY(TestController)

// Probes for the test only; shipped modules export nothing beyond the contract.
extern "C" FUNDARA_EXPORT int FundaraTestModule_ControllersBuilt() { return g_controllersBuilt; }
extern "C" FUNDARA_EXPORT int FundaraTestModule_DestroyedWithPoolRunning() {
  return g_destroyedWithPoolRunning;
}
