#pragma once

// The online status page: the user's own status texts.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TSysOptionsOnlineStatusFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsOnlineStatusFrame(QWidget* owner = nullptr);
  ~TSysOptionsOnlineStatusFrame() override;

  static QString GetTitle();
};

}  // namespace quarv
