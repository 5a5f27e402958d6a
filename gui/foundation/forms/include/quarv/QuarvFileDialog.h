#pragma once

// The base of the open and save dialogs.
//
// GUI thread only.

#include <QString>
#include <QStringList>

#include "quarv/QuarvCommonDialog.h"

namespace quarv {

class TQuarvFileDialog : public TQuarvCommonDialog {
 public:
  QString Title;
  QString InitialDir;
  // In: the proposed name; out: the chosen file (the first when several).
  QString FileName;
  QStringList Files;
  // "Description|*.a;*.b|Description|*.c", as the dialogs have always taken it.
  QString Filter;
  int FilterIndex = 1;
  // Added to a typed name without extension (no dot).
  QString DefaultExt;
  bool AllowMultiSelect = false;

  // The filter pairs in Qt's form ("Description (*.a *.b)"); "*.*" becomes "*".
  static QStringList ConvertFilter(const QString& filter);

 protected:
  std::unique_ptr<QDialog> CreateDialog(QWidget* parent) override;
  void ReadBack(QDialog& dialog) override;
  virtual bool ForSaving() const = 0;
};

}  // namespace quarv
