#pragma once

// The sound page: which events play which sound.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TSysOptionsBasicSoundFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsBasicSoundFrame(QWidget* owner = nullptr);
  ~TSysOptionsBasicSoundFrame() override;

  static QString GetTitle();
};

}  // namespace quarv
