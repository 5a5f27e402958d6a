#pragma once

// The general page: starting with the desktop, closing, the main window.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TSysOptionsBasicNormalFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsBasicNormalFrame(QWidget* owner = nullptr);
  ~TSysOptionsBasicNormalFrame() override;

  static QString GetTitle();
};

}  // namespace quarv
