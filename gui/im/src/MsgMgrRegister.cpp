#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The message manager.
void RegisterMsgMgrWindows(TGuiServices& services) { (void)FormOpenersIn(services); }

}  // namespace quarv
