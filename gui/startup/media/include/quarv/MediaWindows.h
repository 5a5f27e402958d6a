#pragma once

// Fills the window openers registry with the media settings windows: the
// media settings dialog at a page, the capture-parameter dialog and the
// banner and caption dialog of a camera. The program calls it once, before
// the hidden main form is created.
//
// GUI thread only.

namespace quarv {

class TGuiServices;

void RegisterMediaWindows(TGuiServices& services);

// Each area's own part of the registration.
void RegisterMediaSettingsWindows(TGuiServices& services);
void RegisterVideoDialogWindows(TGuiServices& services);

}  // namespace quarv
