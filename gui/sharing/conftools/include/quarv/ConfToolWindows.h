#pragma once

// The conference tools' entries in the services object: the vote frame of
// the conference window's data area, the openers of the conference file
// manager, the recording settings dialog, the call-out window and the
// recorded-video manager. The program calls it after
// RegisterConfWindows.
//
// GUI thread only.

namespace quarv {

class TGuiServices;

void RegisterConfToolWindows(TGuiServices& services);

}  // namespace quarv
