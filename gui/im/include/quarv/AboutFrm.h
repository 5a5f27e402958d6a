#pragma once

// The about box (program title and version, copyright, home page) and the
// agreement viewer it opens.
//
// GUI thread only.

class QWidget;

namespace quarv {

class TAboutForm {
 public:
  // Shows the about box modally over the owner (which must be given).
  static void Execute(QWidget* owner);
};

}  // namespace quarv
