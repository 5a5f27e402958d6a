#pragma once

// The font dialog, scalable fonts only.
//
// GUI thread only.

#include <QFont>

#include "quarv/QuarvCommonDialog.h"

namespace quarv {

// Scalable fonts only.
class TQuarvFontDialog : public TQuarvCommonDialog {
 public:
  QFont Font;

 protected:
  std::unique_ptr<QDialog> CreateDialog(QWidget* parent) override;
  void ReadBack(QDialog& dialog) override;
};

}  // namespace quarv
