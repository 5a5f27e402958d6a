#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The find window: server search for users and crowds.
void RegisterServerSearchWindows(TGuiServices& services) { (void)services; }

}  // namespace quarv
