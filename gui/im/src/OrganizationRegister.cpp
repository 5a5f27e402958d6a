#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The organisation tab.
void RegisterOrganizationFrames(TGuiServices& services) { (void)services; }

}  // namespace quarv
