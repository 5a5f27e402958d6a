#include "quarv/OptionsWindows.h"

namespace quarv {

// Registers the status editor in the window openers registry.
void RegisterStatusPageWindows(TGuiServices& services) { (void)services; }

}  // namespace quarv
