#include "quarv/IMWindows.h"

namespace quarv {

void RegisterIMWindows(TGuiServices& services) {
  // The reminder queue first: the main window finds it when it is created.
  RegisterReminderWindows(services);
  RegisterUpdateWindows(services);
  RegisterIMMainWindow(services);
}

}  // namespace quarv
