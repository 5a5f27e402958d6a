#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The friends tab.
void RegisterFriendsFrame(TGuiServices& services) { (void)services; }

}  // namespace quarv
