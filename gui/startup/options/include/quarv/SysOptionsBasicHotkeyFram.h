#pragma once

// The hot-key page: the global keys of the program.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TSysOptionsBasicHotkeyFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsBasicHotkeyFrame(QWidget* owner = nullptr);
  ~TSysOptionsBasicHotkeyFrame() override;

  static QString GetTitle();
};

}  // namespace quarv
