#include "quarv/IMWindows.h"

namespace quarv {

// The IM main window's openers.
void RegisterIMMainWindow(TGuiServices&) {}

}  // namespace quarv
