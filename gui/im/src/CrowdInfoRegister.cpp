#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The crowd information and join dialogs.
void RegisterCrowdInfoWindows(TGuiServices& services) { (void)services; }

}  // namespace quarv
