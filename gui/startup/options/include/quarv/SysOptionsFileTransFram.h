#pragma once

// The file-transfer page: the receive folder.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TSysOptionsFileTransFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsFileTransFrame(QWidget* owner = nullptr);
  ~TSysOptionsFileTransFrame() override;

  static QString GetTitle();
};

}  // namespace quarv
