#pragma once

// The automatic-reply page.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TSysOptionsAutoReplyFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsAutoReplyFrame(QWidget* owner = nullptr);
  ~TSysOptionsAutoReplyFrame() override;

  static QString GetTitle();
};

}  // namespace quarv
