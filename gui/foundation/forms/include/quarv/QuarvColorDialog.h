#pragma once

// The colour dialog, always full with the custom colours.
//
// GUI thread only.

#include <QColor>
#include <QString>

#include "quarv/QuarvCommonDialog.h"

namespace quarv {

// Always the full dialog with the custom colours.
class TQuarvColorDialog : public TQuarvCommonDialog {
 public:
  QColor Color = Qt::black;
  // "ColorA=BBGGRR" ... "ColorP=BBGGRR", hexadecimal in the system's blue,
  // green, red order, one a line.
  QString CustomColors;

 protected:
  std::unique_ptr<QDialog> CreateDialog(QWidget* parent) override;
  void ReadBack(QDialog& dialog) override;
};

}  // namespace quarv
