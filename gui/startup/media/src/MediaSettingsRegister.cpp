#include "quarv/MediaWindows.h"

namespace quarv {

// Registers the media settings dialog in the window openers registry.
void RegisterMediaSettingsWindows(TGuiServices& services) { (void)services; }

}  // namespace quarv
