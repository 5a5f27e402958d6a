#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The new crowd and new discussion dialogs.
void RegisterNewGroupWindows(TGuiServices& services) { (void)services; }

}  // namespace quarv
