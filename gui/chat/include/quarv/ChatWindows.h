#pragma once

// Fills the window openers registry with the chat area's windows: the
// private chat window is created, found by its partner, shown and handed
// the events that arrived before it existed. The program calls it once,
// after the IM area registered its windows.
//
// GUI thread only.

namespace quarv {

class TGuiServices;

void RegisterChatWindows(TGuiServices& services);

}  // namespace quarv
