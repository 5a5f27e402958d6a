/*
 * Registers the media settings windows, then the video dialog windows.
 */
#include "quarv/MediaWindows.h"

namespace quarv {

void RegisterMediaWindows(TGuiServices& services) {
  RegisterMediaSettingsWindows(services);
  RegisterVideoDialogWindows(services);
}

}  // namespace quarv
