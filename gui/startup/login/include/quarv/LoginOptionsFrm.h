#pragma once

// The login settings dialog: the address and port of the login server and
// the display language, before anyone is logged in. Opened from the login
// window's settings button, or alone by the "/Setup" mode.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"

namespace quarv {

class TLoginOptionsForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  explicit TLoginOptionsForm(QWidget* owner = nullptr);
  ~TLoginOptionsForm() override;

  // Shows the dialog modally (owner may be null) and frees it; true when
  // closed with OK.
  static bool Execute(QWidget* owner);
};

}  // namespace quarv
