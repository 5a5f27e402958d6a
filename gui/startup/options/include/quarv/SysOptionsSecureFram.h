#pragma once

// The security page: the saved password.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TSysOptionsSecureFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsSecureFrame(QWidget* owner = nullptr);
  ~TSysOptionsSecureFrame() override;

  static QString GetTitle();
};

}  // namespace quarv
