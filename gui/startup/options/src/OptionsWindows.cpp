/*
 * Runs the three registration steps for the option windows in turn.
 */
#include "quarv/OptionsWindows.h"

namespace quarv {

void RegisterOptionsWindows(TGuiServices& services) {
  RegisterOptionsDialog(services);
  RegisterBasicPageWindows(services);
  RegisterStatusPageWindows(services);
}

}  // namespace quarv
