#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The contact search tree, the main window's search results and the contact picker's tree.
void RegisterSearchWindows(TGuiServices& services) { (void)services; }

}  // namespace quarv
