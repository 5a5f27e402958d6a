#pragma once

// The message and online reminder page.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TSysOptionsReminderFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsReminderFrame(QWidget* owner = nullptr);
  ~TSysOptionsReminderFrame() override;

  static QString GetTitle();
};

}  // namespace quarv
