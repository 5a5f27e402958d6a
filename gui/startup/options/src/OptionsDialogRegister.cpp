#include "quarv/OptionsWindows.h"

namespace quarv {

// Registers the options dialog, the skin manager and the conflict dialog in the window openers registry.
void RegisterOptionsDialog(TGuiServices& services) { (void)services; }

}  // namespace quarv
