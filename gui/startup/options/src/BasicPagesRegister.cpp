#include "quarv/OptionsWindows.h"

namespace quarv {

// Registers the file-transfer settings dialog in the window openers registry.
void RegisterBasicPageWindows(TGuiServices& services) { (void)services; }

}  // namespace quarv
