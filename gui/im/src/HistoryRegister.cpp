#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// History export and import, and the IP camera viewer.
void RegisterHistoryWindows(TGuiServices& services) { (void)services; }

}  // namespace quarv
