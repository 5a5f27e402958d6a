#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The crowds and discussions tab: both lists and their pages.
void RegisterCrowdDiscussionFrame(TGuiServices& services) { (void)services; }

}  // namespace quarv
