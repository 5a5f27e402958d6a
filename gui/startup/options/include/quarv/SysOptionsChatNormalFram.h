#pragma once

// The general chat page.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TSysOptionsChatNormalFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsChatNormalFrame(QWidget* owner = nullptr);
  ~TSysOptionsChatNormalFrame() override;

  static QString GetTitle();
};

}  // namespace quarv
