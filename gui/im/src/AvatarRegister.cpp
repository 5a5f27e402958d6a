#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The avatar dialog.
void RegisterAvatarWindows(TGuiServices& services) { (void)services; }

}  // namespace quarv
