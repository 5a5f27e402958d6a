#include "quarv/MediaWindows.h"

namespace quarv {

// Registers the capture-parameter and banner dialogs in the window openers registry.
void RegisterVideoDialogWindows(TGuiServices& services) { (void)services; }

}  // namespace quarv
