#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The crowd answer dialog.
void RegisterRequestWindows(TGuiServices& services) { (void)FormOpenersIn(services); }

}  // namespace quarv
