#pragma once

// The e-mail detection page.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TSysOptionsEmailDetectFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsEmailDetectFrame(QWidget* owner = nullptr);
  ~TSysOptionsEmailDetectFrame() override;

  static QString GetTitle();
};

}  // namespace quarv
