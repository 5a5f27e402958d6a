#pragma once

// Fills the window openers registry with the windows of the options area:
// the system options dialog at a page, the skin manager, the hot-key
// conflict dialog, the file-transfer settings dialog and the status editor.
// The program calls it once, before the hidden main form is created.
//
// GUI thread only.

namespace quarv {

class TGuiServices;

void RegisterOptionsWindows(TGuiServices& services);

// Each area's own part of the registration.
void RegisterOptionsDialog(TGuiServices& services);
void RegisterBasicPageWindows(TGuiServices& services);
void RegisterStatusPageWindows(TGuiServices& services);

}  // namespace quarv
