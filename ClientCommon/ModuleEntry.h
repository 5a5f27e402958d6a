#pragma once

// Each controller module names its controller class once, in one source file:
//   PALVO_MODULE_ENTRY(CMyController)
// which defines GetModuleController and the two exports of the module
// contract (BaseController.h), with C linkage and default visibility.
// An exception from the controller's constructor or from RegisterMessages
// makes InitializeModule log it and return false; it never crosses into the
// core.

#include "BaseController.h"
#include "SingletonController.h"
#include "base/Export.h"

class CoreInterface;

// The module's controller, built on the first call.
BaseController& GetModuleController();

// The exports, declared here so that the macro's definitions must match them.
extern "C" FUNDARA_EXPORT bool InitializeModule(CoreInterface* core);
extern "C" FUNDARA_EXPORT void UninitializeModule();

namespace Fundara::module {

// What the core looks up in a module library.
inline constexpr char kInitializeSymbol[] = "InitializeModule";
inline constexpr char kUninitializeSymbol[] = "UninitializeModule";
using InitializeFn = decltype(&::InitializeModule);
using UninitializeFn = decltype(&::UninitializeModule);

bool Initialize(BaseController& (*controller)(), CoreInterface* core);
void Uninitialize(BaseController& (*controller)());

}  // namespace Fundara::module

#define PALVO_MODULE_ENTRY(ControllerClass)                                                       \
  BaseController& GetModuleController() { return ::Fundara::ModuleSingleton<ControllerClass>(); } \
  extern "C" FUNDARA_EXPORT bool InitializeModule(CoreInterface* core) {                          \
    return ::Fundara::module::Initialize(&GetModuleController, core);                             \
  }                                                                                               \
  extern "C" FUNDARA_EXPORT void UninitializeModule() {                                           \
    ::Fundara::module::Uninitialize(&GetModuleController);                                        \
  }
