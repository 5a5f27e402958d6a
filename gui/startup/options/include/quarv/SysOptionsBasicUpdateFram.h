#pragma once

// The software update page: check for updates automatically or not. The IM
// main window starts or stops the check after Apply.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

class QGroupBox;
class QRadioButton;

namespace quarv {

class TSysOptionsBasicUpdateFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsBasicUpdateFrame(QWidget* owner = nullptr);
  ~TSysOptionsBasicUpdateFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool IsModified() const override;

  QGroupBox* gbxUpdate;
  QRadioButton* rbAutoUpdate;
  QRadioButton* rbDisable;
};

}  // namespace quarv
