#pragma once

// The data area's entries in the services object: the whiteboard and
// document-share frames of the conference window's data area and the
// document chooser's opener (SelectDocShareFile) and the application
// share's annotation canvas (CreateAnnotationCanvas). The program
// calls it after RegisterConfWindows.
//
// GUI thread only.

namespace quarv {

class TGuiServices;

void RegisterDataAreaWindows(TGuiServices& services);

}  // namespace quarv
