#pragma once

// The service windows' registrations in the services object's window
// openers: the start-up code calls RegisterServiceWindows beside the other
// areas' registrations; each feature registers its own entries.
//
// GUI thread only.

namespace quarv {

class TGuiServices;

void RegisterServiceWindows(TGuiServices& services);
void RegisterSMSWindows(TGuiServices& services);
void RegisterPhoneWindows(TGuiServices& services);
void RegisterFileCabWindows(TGuiServices& services);

}  // namespace quarv
