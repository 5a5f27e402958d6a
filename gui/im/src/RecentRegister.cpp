#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The recent conversations tab.
void RegisterRecentFrame(TGuiServices& services) { (void)services; }

}  // namespace quarv
