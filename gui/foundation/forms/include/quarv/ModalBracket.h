#pragma once

// The application's modal bracket: it counts the dialogs, boxes and modal
// forms that are open, and the services object tells each start and end
// (the tray and the hot keys listen).
//
// GUI thread only.

namespace quarv {

// The application is told that a modal dialog or form starts (constructor)
// and ends (destructor), also when the dialog raises.
class TModalBracket {
 public:
  TModalBracket();
  ~TModalBracket();
  TModalBracket(const TModalBracket&) = delete;
  TModalBracket& operator=(const TModalBracket&) = delete;

  // How many are open now.
  static int Level();
};

}  // namespace quarv
