#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The conferences tab and the conference information dialog.
void RegisterConferenceFrame(TGuiServices& services) { (void)services; }

}  // namespace quarv
