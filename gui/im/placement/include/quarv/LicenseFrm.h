#pragma once

// TLicenseForm: the software licence and service agreement, read from the
// language folder's "License.txt" when the operator put one there (empty
// otherwise), shown as plain text. OK closes it.
//
// GUI thread only.

#include <QPlainTextEdit>

#include "quarv/BaseDialogFrm.h"

namespace quarv {

class TLicenseForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 534;
  static constexpr int kClientHeight = 362;

  explicit TLicenseForm(QWidget* owner = nullptr);

  // Shows the viewer modally over the owner and frees it.
  static void Execute(QWidget* owner);

  void Translate() override;

  QPlainTextEdit* memLicense = nullptr;
};

}  // namespace quarv
