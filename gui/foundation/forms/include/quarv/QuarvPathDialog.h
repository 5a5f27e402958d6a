#pragma once

// The folder browser.
//
// GUI thread only.

#include <QString>

#include "quarv/QuarvCommonDialog.h"

namespace quarv {

class TQuarvPathDialog : public TQuarvCommonDialog {
 public:
  QString Caption;
  // In: the folder to select (cleared when it is not an existing folder);
  // out: the chosen folder with a trailing "/".
  QString Path;
  // When set, the folder the browser starts from.
  QString Root;

 protected:
  std::unique_ptr<QDialog> CreateDialog(QWidget* parent) override;
  void ReadBack(QDialog& dialog) override;
};

}  // namespace quarv
