#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The user information dialog.
void RegisterUserInfoWindows(TGuiServices& services) { (void)services; }

}  // namespace quarv
