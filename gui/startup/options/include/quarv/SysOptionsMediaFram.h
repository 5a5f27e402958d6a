#pragma once

// The voice and video page: opens the media settings.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TSysOptionsMediaFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsMediaFrame(QWidget* owner = nullptr);
  ~TSysOptionsMediaFrame() override;

  static QString GetTitle();
};

}  // namespace quarv
