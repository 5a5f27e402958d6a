#pragma once

// The software update page.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TSysOptionsBasicUpdateFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsBasicUpdateFrame(QWidget* owner = nullptr);
  ~TSysOptionsBasicUpdateFrame() override;

  static QString GetTitle();
};

}  // namespace quarv
