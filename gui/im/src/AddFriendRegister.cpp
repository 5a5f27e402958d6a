#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The add-friend dialog.
void RegisterAddFriendWindows(TGuiServices& services) { (void)services; }

}  // namespace quarv
