#include "quarv/ConfToolWindows.h"

#include "quarv/GuiServices.h"

namespace quarv {

void RegisterConfToolWindows(TGuiServices&) {}

}  // namespace quarv
