/*
 * Runs a controller's start and stop behind handlers that log any exception, so that a start that
 * throws returns false. The controller is fetched inside the try because the call may build it,
 * and that can throw too.
 */
#include "ModuleEntry.h"

#include <exception>

#include "palvo/Log.h"

namespace Fundara::module {

bool Initialize(BaseController& (*controller)(), CoreInterface* core) {
  try {
    return controller().Initialize(core);
  } catch (const std::exception& e) {
    PALVO_LOG(2, "InitializeModule failed: %s", e.what());
  } catch (...) {
    PALVO_LOG(2, "InitializeModule failed with an unknown exception");
  }
  return false;
}

void Uninitialize(BaseController& (*controller)()) {
  try {
    controller().Uninitialize();
  } catch (const std::exception& e) {
    PALVO_LOG(2, "UninitializeModule failed: %s", e.what());
  } catch (...) {
    PALVO_LOG(2, "UninitializeModule failed with an unknown exception");
  }
}

}  // namespace Fundara::module
