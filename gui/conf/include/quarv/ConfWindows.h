#pragma once

// The conference area's registrations in the services object's window
// openers: the conference window (created, found, its caption refreshed)
// and the invitation and notice toasts; and the media settings' video
// view and camera strip (TMediaViewFactory). The start-up code calls it after
// the other areas' registrations.
//
// GUI thread only.

namespace quarv {

class TGuiServices;

void RegisterConfWindows(TGuiServices& services);

}  // namespace quarv
