#pragma once

// The application share's entries in the services object: the conference
// window's screen-share frame. The program calls it after
// RegisterConfWindows.
//
// GUI thread only.

namespace quarv {

class TGuiServices;

void RegisterAppShareWindows(TGuiServices& services);

}  // namespace quarv
