#pragma once

// The system menu of a borderless form.
//
// GUI thread only.

#include <QMenu>

namespace quarv {

class TBaseNoBorderForm;

// The system menu of a borderless form: restore, move, size, minimise,
// maximise and close, each enabled as the window's state allows.
class TMySystemMenu : public QMenu {
 public:
  explicit TMySystemMenu(TBaseNoBorderForm* form);
  QAction* Item(int command) const;

 private:
  void UpdateItems();

  TBaseNoBorderForm* m_form;
};

}  // namespace quarv
